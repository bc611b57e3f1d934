#!/usr/bin/env bash
# A throwaway MariaDB server on loopback that stands in for the platform database (tests and the demo).
#
#   platform-db.sh start DIR PORT   set up DIR when new, start the server on 127.0.0.1:PORT, create the accounts
#                                   and the empty database; DIR/account then holds DB_HOST, DB_PORT, DB_USER,
#                                   DB_PASSWORD, DB_NAME, DB_STATION_USER and DB_STATION_PASSWORD as shell
#                                   assignments (mode 0600)
#   platform-db.sh load DIR FILE    drop and create the database again and run the SQL of FILE in it
#   platform-db.sh sql DIR          run the SQL on standard input in the database (tab-separated rows out)
#   platform-db.sh stop DIR         stop the server
#
# The account is KV_DB_USER (default kelvanu) with KV_DB_PASSWORD (default: random) on KV_DB_NAME (default
# platform). The station's account (KV_DB_STATION_USER, default kelvanu_station, random password) may only read
# the tables and set `del` of wp_activedata, as the station does: any other write of the station fails visibly.
# With KV_DB_OWNER_PID set, the server is stopped and DIR removed once that process has ended, so that a test
# binary that dies leaves nothing running. Keep DIR short: the socket path may hold at most 107 bytes.
# No service manager is involved: the server is a plain child process.
set -euo pipefail

usage() {
  sed -n '2,18p' "$0" >&2
  exit 2
}

[ $# -ge 2 ] || usage
cmd=$1
dir=$2
sock=$dir/sock
root=(--no-defaults --socket="$sock" --user=root)

random_password() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
# A text as the inside of an SQL string literal.
sql_text() {
  local text=${1//\\/\\\\}
  printf '%s' "${text//\'/\\\'}"
}

ping_server() { mariadb-admin "${root[@]}" --connect-timeout=2 ping >/dev/null 2>&1; }

account() {
  # shellcheck source=/dev/null
  . "$dir/account"
}

stop_server() {
  [ -f "$dir/pid" ] || return 0
  local pid
  pid=$(cat "$dir/pid" 2>/dev/null || true)
  mariadb-admin "${root[@]}" shutdown >/dev/null 2>&1 || true
  for _ in $(seq 100); do
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -f "$dir/pid"
}

start_server() {
  local port=$1
  mkdir -p "$dir/tmp"
  chmod 700 "$dir"
  # Each server has a temporary folder of its own: servers set up at the same moment in a shared /tmp collide on
  # the names of their temporary tables. A set-up that did not finish is done again from scratch.
  if [ ! -f "$dir/installed" ]; then
    rm -rf "$dir/data"
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=normal --skip-test-db \
      --innodb-log-file-size=4M --innodb-buffer-pool-size=16M >"$dir/install.log" 2>&1 ||
      { cat "$dir/install.log" >&2; return 1; }
    touch "$dir/installed"
  fi
  # setsid: the server belongs to no terminal or test's process group; its output goes to files, so that a
  # caller reading this script's output sees its end.
  setsid mariadbd --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$sock" \
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$dir/pid" --log-error="$dir/err.log" \
    --innodb-buffer-pool-size=16M --innodb-log-file-size=4M --performance-schema=OFF \
    --character-set-server=utf8mb4 </dev/null >/dev/null 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/pid"
  for _ in $(seq 300); do
    ping_server && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! ping_server; then
    tail -n 20 "$dir/err.log" >&2
    stop_server
    return 1
  fi

  local user=${KV_DB_USER:-kelvanu} db=${KV_DB_NAME:-platform}
  local password=${KV_DB_PASSWORD:-$(random_password)}
  local station=${KV_DB_STATION_USER:-kelvanu_station} station_password
  station_password=$(random_password)
  mariadb "${root[@]}" <<SQL || { stop_server; return 1; }
CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET gbk;
CREATE USER IF NOT EXISTS '$user'@'127.0.0.1' IDENTIFIED BY '$(sql_text "$password")';
GRANT ALL ON \`$db\`.* TO '$user'@'127.0.0.1';
CREATE USER IF NOT EXISTS '$station'@'127.0.0.1' IDENTIFIED BY '$(sql_text "$station_password")';
GRANT SELECT ON \`$db\`.* TO '$station'@'127.0.0.1';
SQL
  (
    umask 077
    printf 'DB_HOST=127.0.0.1\nDB_PORT=%s\nDB_USER=%q\nDB_PASSWORD=%q\nDB_NAME=%q\nDB_STATION_USER=%q\nDB_STATION_PASSWORD=%q\n' \
      "$port" "$user" "$password" "$db" "$station" "$station_password" >"$dir/account"
  )
  if [ -n "${KV_DB_OWNER_PID:-}" ]; then
    # shellcheck disable=SC2016  # the watcher's own arguments
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; "$2" stop "$3"; rm -rf "$3"' \
      watcher "$KV_DB_OWNER_PID" "$0" "$dir" </dev/null >/dev/null 2>&1 &
  fi
}

case $cmd in
  start)
    [ $# -eq 3 ] || usage
    start_server "$3"
    ;;
  load)
    [ $# -eq 3 ] || usage
    account
    # shellcheck disable=SC2016  # backquotes of SQL names
    { printf 'DROP DATABASE IF EXISTS `%s`; CREATE DATABASE `%s` CHARACTER SET gbk; USE `%s`;\n' \
        "$DB_NAME" "$DB_NAME" "$DB_NAME"
      cat "$3"; } | mariadb "${root[@]}" --default-character-set=utf8mb4
    # The station's one write, on the tables as this file made them (a column's right needs its column).
    if [ -n "$(mariadb "${root[@]}" -N -B -e "SELECT 1 FROM information_schema.columns WHERE table_schema = '$DB_NAME' AND table_name = 'wp_activedata' AND column_name = 'del'")" ]; then
      mariadb "${root[@]}" -e "GRANT UPDATE (del) ON \`$DB_NAME\`.wp_activedata TO '$DB_STATION_USER'@'127.0.0.1'"
    fi
    ;;
  sql)
    account
    mariadb "${root[@]}" --default-character-set=utf8mb4 -N -B "$DB_NAME"
    ;;
  stop)
    stop_server
    ;;
  *)
    usage
    ;;
esac
