ol_add_bench(script_split DEPS sql)
target_compile_definitions(bench_script_split PRIVATE OL_SCRIPT_FIXTURES="${PROJECT_SOURCE_DIR}/tests/sql/data")
