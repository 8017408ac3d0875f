ol_add_bench(settings_store DEPS core)
