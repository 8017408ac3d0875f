ol_add_bench(csv_export DEPS export PkgConfig::SQLITE3)
