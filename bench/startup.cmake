find_package(X11 REQUIRED)
ol_add_bench(startup DEPS Qt6::Core X11::X11)
# The programs it measures.
add_dependencies(bench_startup Skarvel2_64bit skarvel_run_profile)
