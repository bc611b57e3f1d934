#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: scripts/test.sh [--sanitize]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=$top/build; opts=()
if [ "${1:-}" = "--sanitize" ]; then
  build=$top/build-sanitize; opts=(-DKV_SANITIZE=ON)
  # Leaks are reported; the objects that live until the process ends on purpose are named in lsan.supp.
  # intercept_tls_get_addr=0: before GCC 14 and LLVM 17 the runtime takes a dynamic TLS block that glibc happens to
  # place 16 bytes into a page (libjpeg's, once a photograph is decoded) for a pre-2.25 glibc block, reads a bogus
  # range from the two words before it, and the leak check at exit dies scanning it. The blocks stay roots of the
  # check all the same: glibc allocates them from ld.so, and the check counts those allocations reachable.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
fi
"$top/scripts/build.sh" "$build" "${opts[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600
