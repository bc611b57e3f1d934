#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder with simulated devices and starts the station
# beside a local demo platform (a MariaDB server and a photo server on loopback), whose account it prints.
# SIGINT and SIGTERM (one Ctrl+C) close the station in order and then stop the demo servers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build"
cd "$top/build/bin"
# The demo's grade, class and parent card, as an operator would have entered them (kept when they exist).
sqlite3 -bail nersery.mdb <"$top/scripts/demo-station.sql"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the station runs on Qt's offscreen platform (set DISPLAY to see its windows)."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$top/scripts/demo-platform.sh" "$top/build/bin" ./Kelvanu "$@"
