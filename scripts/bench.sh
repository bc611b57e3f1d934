#!/usr/bin/env bash
# Builds the benchmarks of tests/bench in Release (build-bench) and prints one table: every figure of ours
# beside its bare equivalent measured in the same run (medians of 7 runs), with the ratio. scripts/bench.sh
# [FILTER] runs only the benchmarks whose name matches FILTER (a regular expression).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
benches=(db terminals startup list)
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${benches[@]/%/_bench}"
export QT_QPA_PLATFORM=offscreen
results=()
for bench in "${benches[@]}"; do
  out=$build/$bench.json
  "$build/tests/${bench}_bench" --benchmark_filter="${1:-.}" --benchmark_repetitions=7 \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json >&2
  results+=("$out")
done
python3 - "${results[@]}" <<'PY'
import json, os, sys
# "measure/ours" and "measure/<bare equivalent>": one row per measure, ours first. Google Benchmark appends
# its own parts to a name (an argument, "iterations:1", "manual_time"): only the first two parts count.
rows = {}
order = []
for path in sys.argv[1:]:
    if os.path.getsize(path) == 0:  # a benchmark program none of whose benchmarks the filter names
        continue
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        parts = b["run_name"].split("/")
        measure, variant = parts[0], (parts[1] if len(parts) > 1 and not parts[1][:1].isdigit() else "")
        if measure not in rows:
            rows[measure] = []
            order.append(measure)
        counters = {k: b[k] for k in ("cpu_percent", "switches_per_s", "splash_s") if k in b}
        rows[measure].append((variant, b["real_time"], b["time_unit"], counters))

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def duration(seconds):
    for unit, size in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= size or unit == "ns":
            value = seconds / size
            return ("%.0f" if value >= 100 else "%.1f" if value >= 10 else "%.2f") % value + " " + unit

def figure(time, unit, counters):
    if "cpu_percent" in counters:
        return "%.3f %% of a core, %.0f switches/s" % (counters["cpu_percent"], counters["switches_per_s"])
    text = duration(time * SECONDS[unit])
    if "splash_s" in counters:
        text += " (the splash's minimum: %s)" % duration(counters["splash_s"])
    return text

print("| measure | ours | bare equivalent | ratio |")
print("|---|---|---|---|")
for measure in order:
    entries = rows[measure]
    ours = [e for e in entries if e[0] == "ours"]
    bare = [e for e in entries if e[0] != "ours"]
    if not ours:
        for e in entries:
            print("| %s | %s | — | — |" % (measure + (" (" + e[0] + ")" if e[0] else ""), figure(e[1], e[2], e[3])))
        continue
    o = ours[0]
    for b in bare or [None]:
        if b is None:
            print("| %s | %s | — | — |" % (measure, figure(o[1], o[2], o[3])))
            continue
        if "cpu_percent" in o[3]:
            ratio = "—"
        elif "splash_s" in o[3]:  # start-up waits for the splash: what it takes beyond that is the figure
            ratio = duration(max(0.0, o[1] * SECONDS[o[2]] - o[3]["splash_s"])) + " beyond the splash"
        else:
            ratio = "%.2fx" % (o[1] / b[1] if b[1] else float("inf"))
        print("| %s | %s | %s: %s | %s |" % (measure, figure(o[1], o[2], o[3]), b[0], figure(b[1], b[2], b[3]), ratio))
PY
