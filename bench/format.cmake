ol_add_bench(format DEPS core)
