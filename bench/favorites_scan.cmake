ol_add_bench(favorites_scan DEPS app_shell)
