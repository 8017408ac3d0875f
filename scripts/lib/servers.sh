# Throwaway database servers for the tests: each runs on loopback from a
# temporary folder, on a free port, with a test database and a user whose
# password is made up for the run. Shared by scripts/test, scripts/bench and
# scripts/with-servers.
#
#   ol_servers_start [server...]   starts the servers named (default: all);
#                                  exports their connection details
#   ol_servers_stop                stops every server started and removes its
#                                  folder; safe to call twice (use it in a trap)
#
# Servers: postgres, mariadb. Each one is a pair of functions ol_server_<name>_start and
# ol_server_<name>_stop; a new server adds its pair and its name to
# ol_server_names.
#
# PostgreSQL exports OL_TEST_PG_HOST, OL_TEST_PG_PORT, OL_TEST_PG_DATABASE,
# OL_TEST_PG_USER, OL_TEST_PG_PASSWORD and OL_TEST_PG_BIN (its programs).
#
# MariaDB exports OL_TEST_MY_HOST, OL_TEST_MY_PORT, OL_TEST_MY_DATABASE,
# OL_TEST_MY_USER and OL_TEST_MY_PASSWORD; the user may create databases whose
# names begin with the test database's name. OL_TEST_MY_ED_USER logs in with the
# same password by the ed25519 method (a client plugin).

ol_server_names=(postgres mariadb)
ol_servers_started=()

ol_servers_start() {
  local names=("$@") name
  [ ${#names[@]} -eq 0 ] && names=("${ol_server_names[@]}")
  for name in "${names[@]}"; do
    if ! declare -F "ol_server_${name}_start" >/dev/null; then
      echo "servers: no server named \"$name\"" >&2
      return 1
    fi
    ol_servers_started+=("$name")
    "ol_server_${name}_start" || return 1
  done
}

ol_servers_stop() {
  local name
  for name in "${ol_servers_started[@]}"; do
    "ol_server_${name}_stop" || true
  done
  ol_servers_started=()
}

# A port on 127.0.0.1 that nothing listens on now (the server's own start
# still fails if another process takes it first; the caller retries).
ol_free_port() {
  local port i
  for i in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# A random secret of 32 hexadecimal digits.
ol_random_secret() {
  od -An -N16 -tx1 /dev/urandom | tr -d ' \n'
}

# --- PostgreSQL ---------------------------------------------------------------

ol_pg_dir=""
ol_pg_as=()

ol_server_postgres_start() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "servers: the PostgreSQL server programs are missing (scripts/setup installs them)" >&2
    return 1
  fi
  ol_pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/olvarin-pg.XXXXXX")
  ol_pg_as=()
  # The server refuses to run as root.
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$ol_pg_dir"
    ol_pg_as=(runuser -u postgres --)
  fi
  # Local socket connections (in the private folder) are trusted for the set-up;
  # TCP connections need the password.
  if ! "${ol_pg_as[@]}" "$bin/initdb" -D "$ol_pg_dir/data" -U postgres -E UTF8 --locale=C.UTF-8 --no-sync \
      --auth-local=trust --auth-host=scram-sha-256 >"$ol_pg_dir/initdb.log" 2>&1; then
    cat "$ol_pg_dir/initdb.log" >&2
    echo "servers: initdb failed" >&2
    return 1
  fi
  local port="" attempt started=""
  for attempt in 1 2 3 4 5; do
    port=$(ol_free_port) || break
    # No durability is needed for a throwaway database.
    if "${ol_pg_as[@]}" "$bin/pg_ctl" -D "$ol_pg_dir/data" -l "$ol_pg_dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $ol_pg_dir -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=200" \
        start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    cat "$ol_pg_dir/server.log" >&2 2>/dev/null || true
    echo "servers: the PostgreSQL server did not start" >&2
    return 1
  fi
  local password
  password=$(ol_random_secret)
  # The password goes through standard input, never a command line.
  if ! printf "create role ol_test login password '%s';\ncreate database ol_test owner ol_test;\n" "$password" \
      | "${ol_pg_as[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$ol_pg_dir" -p "$port" -U postgres -d postgres >/dev/null; then
    echo "servers: creating the PostgreSQL test user and database failed" >&2
    return 1
  fi
  # A foreign server the test user may put foreign tables on: its wrapper has
  # no handler, so such tables can be described but not read. Creating a
  # wrapper needs a superuser.
  if ! printf "create foreign data wrapper ol_test_fdw;\ncreate server ol_test_server foreign data wrapper ol_test_fdw;\ngrant usage on foreign server ol_test_server to ol_test;\n" \
      | "${ol_pg_as[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$ol_pg_dir" -p "$port" -U postgres -d ol_test >/dev/null; then
    echo "servers: creating the PostgreSQL test foreign server failed" >&2
    return 1
  fi
  export OL_TEST_PG_HOST=127.0.0.1 OL_TEST_PG_PORT="$port" OL_TEST_PG_DATABASE=ol_test \
    OL_TEST_PG_USER=ol_test OL_TEST_PG_PASSWORD="$password" OL_TEST_PG_BIN="$bin"
}

ol_server_postgres_stop() {
  [ -n "$ol_pg_dir" ] || return 0
  if [ -f "$ol_pg_dir/data/postmaster.pid" ]; then
    "${ol_pg_as[@]}" "$OL_TEST_PG_BIN/pg_ctl" -D "$ol_pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$ol_pg_dir"
  ol_pg_dir=""
  unset OL_TEST_PG_HOST OL_TEST_PG_PORT OL_TEST_PG_DATABASE OL_TEST_PG_USER OL_TEST_PG_PASSWORD
}

# --- MariaDB ------------------------------------------------------------------

ol_my_dir=""

# Options for both the set-up and the server: small buffers, no durability, no
# binary log and none of the monitoring the tests do not read.
ol_my_options=(--innodb-buffer-pool-size=16M --innodb-log-file-size=8M --innodb-flush-log-at-trx-commit=0
  --innodb-doublewrite=0 --innodb-flush-method=nosync --skip-log-bin --performance-schema=off
  --skip-name-resolve)

ol_server_mariadb_start() {
  if ! command -v mariadb-install-db >/dev/null || ! command -v mariadbd >/dev/null; then
    echo "servers: the MariaDB server programs are missing (scripts/setup installs them)" >&2
    return 1
  fi
  ol_my_dir=$(mktemp -d "${TMPDIR:-/tmp}/olvarin-my.XXXXXX")
  # The server refuses to run as root unless told to.
  local as_user=()
  [ "$(id -u)" -eq 0 ] && as_user=(--user=root)
  # The administrator logs in through the private socket only (as the user
  # that started it); TCP connections need the test user's password.
  if ! mariadb-install-db --no-defaults --datadir="$ol_my_dir/data" "${as_user[@]}" --skip-test-db \
      --auth-root-authentication-method=socket "${ol_my_options[@]}" >"$ol_my_dir/install.log" 2>&1; then
    cat "$ol_my_dir/install.log" >&2
    echo "servers: mariadb-install-db failed" >&2
    return 1
  fi
  local port="" attempt started="" i
  for attempt in 1 2 3 4 5; do
    port=$(ol_free_port) || break
    rm -f "$ol_my_dir/server.pid"
    mariadbd --no-defaults --datadir="$ol_my_dir/data" "${as_user[@]}" --bind-address=127.0.0.1 --port="$port" \
      --socket="$ol_my_dir/sock" --pid-file="$ol_my_dir/server.pid" --log-error="$ol_my_dir/server.log" \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci --max-connections=200 \
      "${ol_my_options[@]}" </dev/null >/dev/null 2>&1 &
    local pid=$!
    # Its end (killed at the stop) is not this shell's news.
    disown "$pid" 2>/dev/null || true
    for i in $(seq 1 300); do
      if mariadb-admin --no-defaults --socket="$ol_my_dir/sock" -uroot ping >/dev/null 2>&1; then
        started=1
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$started" ] && break
    kill "$pid" 2>/dev/null || true
  done
  if [ -z "$started" ]; then
    cat "$ol_my_dir/server.log" >&2 2>/dev/null || true
    echo "servers: the MariaDB server did not start" >&2
    return 1
  fi
  local password
  password=$(ol_random_secret)
  # The password goes through standard input, never a command line.
  # Names beginning "ol_test" are the user's: tests make further databases. A
  # second user logs in by the ed25519 method, whose client side is a plugin
  # file of the client library.
  if ! printf 'create database ol_test character set utf8mb4;\ncreate user "ol_test"@"127.0.0.1" identified by "%s";\ngrant all on `ol\\_test%%`.* to "ol_test"@"127.0.0.1";\ninstall soname "auth_ed25519";\ncreate user "ol_test_ed"@"127.0.0.1" identified via ed25519 using password("%s");\n' "$password" "$password" \
      | mariadb --no-defaults --socket="$ol_my_dir/sock" -uroot >/dev/null; then
    echo "servers: creating the MariaDB test user and database failed" >&2
    return 1
  fi
  # One named time zone with a daylight-saving change, for the cases of the
  # hour a clock repeats (the server is installed without any).
  if ! mariadb-tzinfo-to-sql /usr/share/zoneinfo/America/New_York America/New_York 2>/dev/null \
      | mariadb --no-defaults --socket="$ol_my_dir/sock" -uroot mysql >/dev/null; then
    echo "servers: loading the MariaDB time zone America/New_York failed" >&2
    return 1
  fi
  export OL_TEST_MY_HOST=127.0.0.1 OL_TEST_MY_PORT="$port" OL_TEST_MY_DATABASE=ol_test \
    OL_TEST_MY_USER=ol_test OL_TEST_MY_PASSWORD="$password" OL_TEST_MY_ED_USER=ol_test_ed
}

ol_server_mariadb_stop() {
  [ -n "$ol_my_dir" ] || return 0
  if [ -f "$ol_my_dir/server.pid" ]; then
    local pid i
    pid=$(cat "$ol_my_dir/server.pid")
    # Nothing in a throwaway database needs a clean shutdown; the process is
    # the one started above (its pid file is in the private folder).
    kill -KILL "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -rf "$ol_my_dir"
  ol_my_dir=""
  unset OL_TEST_MY_HOST OL_TEST_MY_PORT OL_TEST_MY_DATABASE OL_TEST_MY_USER OL_TEST_MY_PASSWORD OL_TEST_MY_ED_USER
}
