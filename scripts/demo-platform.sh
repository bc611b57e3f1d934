#!/usr/bin/env bash
# A local demo platform for the station: scripts/demo-platform.sh PROGRAM_DIR [COMMAND [ARGS...]]
#
# Starts a MariaDB server in a temporary folder on loopback with the platform fixture (one kindergarten account,
# children, parents and staff) and the platform's web host on 127.0.0.1 (tools/platformweb: the web service on
# which pick-ups and attendances are queued by hand, and the photographs), writes the [Platform] keys
# of PROGRAM_DIR/Station.ini for them and prints the demo account. Then it runs COMMAND (the station) and stops
# both servers when it ends; without a command it serves until interrupted.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
program_dir=$(cd "$1" && pwd)
shift

work=$(mktemp -d /tmp/kvdemo-XXXXXX)
http_pid=""
cleanup() {
  if [ -n "$http_pid" ]; then kill "$http_pid" 2>/dev/null && wait "$http_pid" 2>/dev/null || true; fi  # gone when the script ends
  "$top/scripts/platform-db.sh" stop "$work/db" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# shellcheck source=scripts/ini.sh
. "$top/scripts/ini.sh"

# The platform database. The server also stops by itself should this script be killed.
KV_DB_OWNER_PID=$$ "$top/scripts/platform-db.sh" start "$work/db" "$(free_port)" >/dev/null
"$top/scripts/platform-db.sh" load "$work/db" "$top/tests/fixtures/platform.sql"
# shellcheck source=/dev/null
. "$work/db/account"

# The photographs, under "/easy/" as the platform's web host serves them: on port 80 when it is free, else on a
# free port that the web host setting then names. The host says when it listens (with its queue socket): a port
# that answers may be another program's.
mkdir -p "$work/www/easy"
ln -s "$top/tests/fixtures/photos" "$work/www/easy/photos"
web_port=""
for port in 80 "$(free_port)"; do
  "$program_dir/platformweb" serve --root "$work/www" --port "$port" >"$work/http.log" 2>&1 &
  http_pid=$!
  for _ in $(seq 50); do
    grep -qx "listening on 127.0.0.1:$port" "$work/http.log" && { web_port=$port; break; }
    kill -0 "$http_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$web_port" ] && break
  kill "$http_pid" 2>/dev/null || true
  http_pid=""
done
[ -n "$web_port" ] || { echo "The platform's web host did not start: $(cat "$work/http.log")" >&2; exit 1; }
web_host=127.0.0.1
[ "$web_port" = 80 ] || web_host=127.0.0.1:$web_port

ini=$program_dir/Station.ini
set_ini "$ini" Platform Host "$DB_HOST"
set_ini "$ini" Platform Port "$DB_PORT"
# The station's own account: it may read the platform and mark what it imported, nothing more.
set_ini "$ini" Platform User "$DB_STATION_USER"
set_ini "$ini" Platform Password "$DB_STATION_PASSWORD"
set_ini "$ini" Platform Database "$DB_NAME"
set_ini "$ini" Platform WebHost "$web_host"

cat <<EOF
Demo platform: database on $DB_HOST:$DB_PORT, web service and photographs on http://$web_host/easy/
Queue a pick-up or an attendance made on the platform (requests are logged in $work/http.log):
  $program_dir/platformweb queue readx PARENT_USERID:CHILD_USERID,
  $program_dir/platformweb queue readkq STAFF_USERID,
Log in at the station with the kindergarten account:
  phone    13900000001
  password demo1234
EOF

if [ $# -gt 0 ]; then
  # The command runs in a process group of its own, so that a Ctrl+C in the terminal reaches it once, through
  # this script: SIGINT and SIGTERM are passed on, and the servers stop only after the command has ended.
  set -m
  "$@" &
  command_pid=$!
  set +m
  trap 'kill -INT "$command_pid" 2>/dev/null || true' INT
  trap 'kill -TERM "$command_pid" 2>/dev/null || true' TERM HUP
  status=0
  while :; do
    wait "$command_pid" && status=0 || status=$?
    kill -0 "$command_pid" 2>/dev/null || break  # a wait cut short by a signal leaves it running
  done
  exit "$status"
fi
echo "Serving until interrupted (Ctrl-C)."
wait "$http_pid"
