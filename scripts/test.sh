#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: scripts/test.sh [--sanitize]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=$top/build; opts=()
if [ "${1:-}" = "--sanitize" ]; then
  build=$top/build-sanitize; opts=(-DKV_SANITIZE=ON)
  # Leaks are reported; the objects that live until the process ends on purpose are named in lsan.supp.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
fi
"$top/scripts/build.sh" "$build" "${opts[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600
