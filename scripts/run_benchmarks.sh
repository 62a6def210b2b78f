#!/usr/bin/env bash
# Runs every benchmark the build produced; those that need an X server get a virtual one.
set -euo pipefail
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
for bench in "$build_dir"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$here/with_xvfb.sh" "$bench"
done
