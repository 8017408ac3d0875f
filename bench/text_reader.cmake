ol_add_bench(text_reader DEPS core)
