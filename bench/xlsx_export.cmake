ol_add_bench(xlsx_export DEPS export PkgConfig::XLSXWRITER)
