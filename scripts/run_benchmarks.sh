#!/usr/bin/env bash
# Runs every benchmark the build produced, each on a fresh virtual X server and each several times, and writes the
# report of their figures: report.json and report.md.
#   run_benchmarks.sh BUILD_DIR [REPORT_DIR]      (REPORT_DIR defaults to BUILD_DIR/bench)
# BENCH_REPEATS (default 3) sets how often each runs; bench_idle runs once, its two idle minutes are its samples.
set -uo pipefail
build_dir=$1
report_dir=${2:-$build_dir/bench}
repeats=${BENCH_REPEATS:-3}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$report_dir"
figures="$report_dir/figures.txt"
log="$report_dir/bench.log"
: >"$figures"
: >"$log"
failed=()
shopt -s nullglob
for bench in "$build_dir"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  runs=$repeats
  [ "$name" = bench_idle ] && runs=1
  for run in $(seq 1 "$runs"); do
    echo "== $name (run $run of $runs)" | tee -a "$log"
    run_log=$(mktemp)
    # The readable lines show as they come; the figure lines go to the report.
    "$here/with_xvfb.sh" "$bench" 2>&1 | tee "$run_log" | grep --line-buffered -v '^figure '
    status=${PIPESTATUS[0]}
    cat "$run_log" >>"$log"
    awk -v name="$name" -v run="$run" '/^figure / { print name, run, $2, $3, $4 }' "$run_log" >>"$figures"
    rm -f "$run_log"
    if [ "$status" -ne 0 ]; then
      echo "$name failed (exit $status) in run $run" | tee -a "$log"
      failed+=("$name run $run: exit $status")
    fi
  done
done
/usr/bin/python3 "$here/bench_report.py" "$figures" "$report_dir" "${failed[@]}"
