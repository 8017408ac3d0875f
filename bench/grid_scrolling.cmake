ol_add_bench(grid_scrolling DEPS grid)
