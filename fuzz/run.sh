#!/usr/bin/env bash
# Runs every fuzzer (or those named) for SECONDS each (default 20) on a copy
# of its seed corpus; a crash stops with the reproducer printed and exit 1.
#   fuzz/run.sh [-t SECONDS] [name ...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=20
if [ "${1:-}" = "-t" ]; then seconds=$2; shift 2; fi
build=${TARVIK_FUZZ_BUILD_DIR:-build-fuzz}
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in fuzz/*/; do
    n=$(basename "$d")
    [ -x "$build/fuzz/fuzz_$n" ] && names+=("$n")
  done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
root=$(pwd)
failed=0
for n in "${names[@]}"; do
  bin="$(realpath "$build")/fuzz/fuzz_$n"
  work="$build/fuzz-work/$n"
  rm -rf "$work"; mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$build/seeds/$n" ] && cp -r "$build/seeds/$n/." "$work/corpus/"
  [ -d "fuzz/$n/regressions" ] && cp -r "fuzz/$n/regressions/." "$work/corpus/"
  dict=()
  [ -f "fuzz/$n/$n.dict" ] && dict=("-dict=$root/fuzz/$n/$n.dict")
  echo "fuzz: $n for ${seconds}s"
  (cd "$work" && "$bin" corpus "${dict[@]}" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix=artifacts/ > log.txt 2>&1)
  status=$?
  grep -E 'DONE|number_of_executed_units' "$work/log.txt" | tail -2
  if [ $status -ne 0 ]; then
    failed=1
    echo "fuzz: $n FAILED (status $status)"
    tail -60 "$work/log.txt"
    for a in "$work"/artifacts/*; do
      [ -f "$a" ] || continue
      echo "reproducer $a:"; od -A d -t x1 "$a" | head -40
    done
  fi
done
exit $failed
