ol_add_bench(sql_format DEPS sql)
target_compile_definitions(bench_sql_format PRIVATE OL_FORMATTER_CORPUS="${PROJECT_SOURCE_DIR}/tests/sql/data/formatter/corpus.sql")
