#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer and runs each for SECONDS (default 30) from its
# corpus in tests/fuzz/corpus/<name>: scripts/fuzz.sh [SECONDS]. A crash fails the run; its input is copied
# into the corpus, so that it stays a case once the fault is mended.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$top/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON \
  "${@:2}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1
failed=0
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  corpus=$top/tests/fuzz/corpus/$name
  work=$build/corpus/$name artifacts=$build/artifacts/$name/
  mkdir -p "$work" "$artifacts"
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts" \
       -print_final_stats=1 "$work" "$corpus" >"$build/$name.log" 2>&1; then
    tail -n 40 "$build/$name.log"
    cp "$artifacts"* "$corpus"/ 2>/dev/null || true
    echo "fuzz target $name failed; its input is now in tests/fuzz/corpus/$name" >&2
    failed=1
  fi
done
exit $failed
