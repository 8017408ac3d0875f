ol_add_bench(dataset_fill DEPS db_access)
