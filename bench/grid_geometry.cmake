ol_add_bench(grid_geometry DEPS grid)
