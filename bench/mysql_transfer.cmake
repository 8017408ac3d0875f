ol_add_bench(mysql_transfer DEPS transfer db_access_drivers)
# The reference client calls the MariaDB client library itself.
find_library(OL_MARIADB_LIBRARY NAMES mariadb REQUIRED)
target_include_directories(bench_mysql_transfer PRIVATE "${OL_MARIADB_INCLUDE_DIR}")
target_link_libraries(bench_mysql_transfer PRIVATE "${OL_MARIADB_LIBRARY}")
