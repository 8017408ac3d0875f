ol_add_bench(delim_reader DEPS core)
