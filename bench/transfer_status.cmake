ol_add_bench(transfer_status DEPS transfer_gui)
