ol_add_bench(login_dialog DEPS db_gui)
