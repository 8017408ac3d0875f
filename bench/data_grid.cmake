ol_add_bench(data_grid DEPS grid)
