ol_add_bench(postgres_session DEPS db db_access_drivers)
