ol_add_bench(reformat_sql DEPS querytab_gui)
