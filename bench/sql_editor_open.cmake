ol_add_bench(sql_editor_open DEPS sql_editor)
