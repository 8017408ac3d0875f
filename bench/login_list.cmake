ol_add_bench(login_list DEPS db)
