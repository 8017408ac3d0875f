ol_add_bench(print_preview DEPS printout)
