#!/usr/bin/env bash
# Builds the fuzz targets with clang (configuring <build-dir> first if needed), then runs each
# for a while over a copy of its seed corpus (the repository's corpus is not grown); fails on
# the first crash.
# Usage: fuzz/run.sh <build-dir> <seconds-per-target>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <build-dir> <seconds-per-target>" >&2
  exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here/.." -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DRUK_FUZZ=ON -DRUK_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_winners fuzz_keys fuzz_readline >/dev/null

for target in fuzz_winners fuzz_keys fuzz_readline; do
  binary=$build/fuzz/$target
  if [ ! -x "$binary" ]; then
    echo "$target: not built in $build" >&2
    exit 1
  fi
  corpus=$work/$target
  mkdir -p "$corpus" "$work/artifacts-$target"
  cp "$here/corpus/$target/"* "$corpus/"
  echo "== $target: ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts-$target/" "$corpus" </dev/null >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log" >&2
    for crash in "$work/artifacts-$target/"*; do
      [ -e "$crash" ] || continue
      cp "$crash" "$build/" && echo "crash input kept as $build/$(basename "$crash")" >&2
    done
    echo "$target: FAILED" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$work/$target.log" | tail -n 2 || true
done
echo "fuzz: all targets ran clean"
