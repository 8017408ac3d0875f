#!/usr/bin/env bash
# Runs bench_startup under Xvfb: the main program (logged on to an SQLite
# profile of a throwaway settings store) beside a peer desktop SQL program of
# Debian, sqlitebrowser, opening the same database file. The peer is installed
# here when missing; it is no package of the project.
#   bench/startup.sh <build dir> [rounds] [settle ms]
set -euo pipefail
build="$1"
rounds="${2:-7}"
settle="${3:-1500}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! command -v sqlitebrowser >/dev/null; then
  for i in $(seq 1 30); do
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q sqlitebrowser >/dev/null && break
    sleep 10   # another installation may hold the package lock
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OLVARIN_HKCU="$work/registry.db" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
db=$("$build/app/skarvel_run_profile" Bench "$work/bench.db")
sqlite3 "$db" "CREATE TABLE IF NOT EXISTS t(a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'one');"
echo "Start-up to the first window and resident memory after ${settle} ms, ${rounds} rounds each:"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/bench_startup" "$rounds" "$settle" \
  Skarvel2_64bit "$build/app/Skarvel2_64bit" -u:Bench -- \
  sqlitebrowser "$(command -v sqlitebrowser)" "$db"
