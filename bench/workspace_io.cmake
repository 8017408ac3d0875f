ol_add_bench(workspace_io DEPS app_shell)
