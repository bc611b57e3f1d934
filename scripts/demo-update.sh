#!/usr/bin/env bash
# A local update server for the updater: scripts/demo-update.sh [PROGRAM_DIR]   (default build/bin)
#
# Makes a throwaway key pair, signs a release of PROGRAM_DIR's own Kelvanu under a new version, serves it on
# loopback with python3's http.server (the version answer as a static update/update.php) and points [Update] of
# PROGRAM_DIR/Station.ini at it. With the station running from scripts/run.sh in another terminal, start
# PROGRAM_DIR/Fennork: it asks, OK stops the station, the bar moves, the success message offers the start.
# Ctrl+C stops the server and gives [Update] its values back; the key pair is deleted with it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program_dir=$(cd "${1:-$top/build/bin}" && pwd)
# shellcheck source=scripts/ini.sh
. "$top/scripts/ini.sh"
for f in Kelvanu Fennork updatesign; do
  [ -x "$program_dir/$f" ] || { echo "$program_dir/$f is missing: build first (scripts/build.sh)" >&2; exit 1; }
done

ini=$program_dir/Station.ini
old_server=$(get_ini "$ini" Update Server)
old_key=$(get_ini "$ini" Update PublicKey)
work=$(mktemp -d /tmp/kvupdate-XXXXXX)
http_pid=""
cleanup() {
  if [ -n "$http_pid" ]; then kill "$http_pid" 2>/dev/null || true; fi
  set_ini "$ini" Update Server "$old_server"
  set_ini "$ini" Update PublicKey "$old_key"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
version=2.0.$(date +%Y%m%d.%H%M%S)
public_key=$("$program_dir/updatesign" keygen "$work/update-key.pem")
mkdir -p "$work/www/update" "$work/www/release"
cp -p "$program_dir/Kelvanu" "$work/www/release/"
"$program_dir/updatesign" sign "$work/update-key.pem" "$work/www/release" "$version" \
  "http://127.0.0.1:$port/release/" >"$work/www/update/update.php"

python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$port" >"$work/http.log" 2>&1 &
http_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
set_ini "$ini" Update Server "127.0.0.1:$port"
set_ini "$ini" Update PublicKey "$public_key"

echo "Update server on 127.0.0.1:$port offers version $version: $(cat "$work/www/update/update.php")"
echo "Start the station (scripts/run.sh) in another terminal, then run $program_dir/Fennork. Ctrl+C ends this."
wait "$http_pid"
