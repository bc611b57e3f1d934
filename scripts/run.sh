#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder with simulated devices and starts the station
# beside a local demo platform (a MariaDB server and a photo server on loopback), whose account it prints.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build"
cd "$top/build/bin"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the station runs on Qt's offscreen platform (set DISPLAY to see its windows)."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$top/scripts/demo-platform.sh" "$top/build/bin" ./Kelvanu "$@"
