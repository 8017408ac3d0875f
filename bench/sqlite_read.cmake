ol_add_bench(sqlite_read DEPS db_access)
