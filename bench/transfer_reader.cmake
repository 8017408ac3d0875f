ol_add_bench(transfer_reader DEPS transfer)
