#!/usr/bin/env bash
# Configures <build-dir> with clang and builds the fuzz targets there, then runs each
# for a while over a copy of its seed corpus (the repository's corpus is not grown), as many
# side by side as there are cores; fails if any target crashes. Each target prints one line;
# its whole output is kept in <log-dir>/<target>.log (default: the build folder).
# Usage: fuzz/run.sh <build-dir> <seconds-per-target> [log-dir]
#        fuzz/run.sh --build-only <build-dir> [log-dir]   (the targets built ahead of a run)
set -euo pipefail
build_only=false
if [ "${1:-}" = --build-only ]; then
  build_only=true
  shift
  set -- "${1:-}" 0 "${@:2}"
fi
if [ $# -lt 2 ] || [ $# -gt 3 ] || [ -z "$1" ]; then
  echo "usage: $0 <build-dir> <seconds-per-target> [log-dir]" >&2
  echo "       $0 --build-only <build-dir> [log-dir]" >&2
  exit 2
fi
build=$1
seconds=$2
logs=${3:-$build}
here=$(cd "$(dirname "$0")" && pwd)
targets=(fuzz_winners fuzz_keys fuzz_readline fuzz_terminfo fuzz_answers)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$logs"

build_log=$logs/fuzz.build.log
# Configured every time: a build folder made before a target was added does not know it yet.
if ! cmake -S "$here/.." -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           -DRUK_FUZZ=ON -DRUK_TESTS=OFF >"$build_log" 2>&1 ||
   ! cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >>"$build_log" 2>&1; then
  grep -vE '^\[ *[0-9]+%\] ' "$build_log" >&2
  echo "fuzz targets: build FAILED (log $build_log)" >&2
  exit 1
fi
! $build_only || exit 0

# fuzz TARGET: one run; prints its line, keeps a crashing input in the build folder and marks
# the target as failed.
fuzz() {
  local target=$1 binary=$build/fuzz/$1 log=$logs/$1.log
  local corpus=$work/$target artifacts=$work/artifacts-$target
  mkdir -p "$corpus" "$artifacts"
  # A target without its seeds would not run at all: that is a failure, not a pass.
  if ! cp "$here/corpus/$target/"* "$corpus/" 2>"$log"; then
    touch "$work/$target.failed"
    echo "$target: FAILED, its seed corpus is missing (log $log)" >&2
    return 0
  fi
  # Line input is fed key bursts and pastes of several kilobytes.
  local max_len=4096
  [ "$target" = fuzz_readline ] && max_len=8192
  if ! "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "$corpus" </dev/null >"$log" 2>&1; then
    touch "$work/$target.failed"
    local crash
    for crash in "$artifacts/"*; do
      [ -e "$crash" ] || continue
      cp "$crash" "$build/" && echo "$target: crash input kept as $build/$(basename "$crash")" >&2
    done
    echo "$target: FAILED (log $log)" >&2
    return 0
  fi
  local runs rate cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1)
  echo "$target: ${seconds} s, ${runs:-?} runs (${rate:-?} a second), ${cov:-cov: ?}, clean (log $log)"
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz "$target" &
done
wait
status=0
for target in "${targets[@]}"; do
  [ -e "$work/$target.failed" ] || continue
  # The failure in full: the log without libFuzzer's progress lines.
  echo "--- $logs/$target.log" >&2
  grep -vE '^#[0-9]+' "$logs/$target.log" >&2 || true
  status=1
done
exit "$status"
