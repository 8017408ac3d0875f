ol_add_bench(mysql_read DEPS db_access db_access_drivers)
