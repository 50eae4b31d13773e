#!/usr/bin/env bash
# Runs every fuzzer (or those named) for SECONDS each (default 20) on a copy
# of its seed corpus and its regression cases; a crash fails the run with the
# reproducer printed (exit 1). First a check that the files libFuzzer writes
# land in the work folder's artifacts, not in the source tree (see
# check_artifacts). Longer runs by hand:
#   fuzz/run.sh [-t SECONDS] [-k] [-p] [name ...]
#   -k  keep each target's corpus from the previous run (grows over runs)
#   -p  run the targets at the same time (one process each), not in turn
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=20
keep=0
parallel=0
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds=$2; shift 2 ;;
    -k) keep=1; shift ;;
    -p) parallel=1; shift ;;
    *) break ;;
  esac
done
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
# Runs target $1's fuzzer standing in the work folder $2 with the arguments
# that follow and the folder's artifacts/ as its artifact prefix; the log
# goes to log.txt there. Returns the fuzzer's status.
run_fuzzer() {
  local n=$1 work=$2
  shift 2
  local bin artifacts scratch status
  bin="$(realpath "$build")/fuzz/fuzz_$n"
  # libFuzzer writes a crash, timeout or out-of-memory input at the prefix
  # as given, relative to the working folder of that moment: a harness that
  # stands in a scratch folder of its own while an input runs (the loaders
  # do) would lose it. The full path holds wherever the harness stands.
  artifacts="$(realpath "$work/artifacts")/"
  # Scratch files of the target in memory when the machine has a tmpfs; the
  # folder goes with the run, even when a crash skips the fuzzer's own cleanup.
  scratch=$(mktemp -d /dev/shm/tarvik_fuzz.XXXXXX 2>/dev/null || mktemp -d)
  (cd "$work" && TARVIK_FUZZ_SCRATCH="$scratch" "$bin" "$@" -artifact_prefix="$artifacts" > log.txt 2>&1)
  status=$?
  rm -rf "$scratch"
  return $status
}

# One target: prints its closing lines, or on a crash the log's end and the
# reproducer; returns the fuzzer's status.
run_one() {
  local n=$1
  local work status
  work="$build/fuzz-work/$n"
  if [ $keep -eq 0 ]; then rm -rf "$work"; fi
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$build/seeds/$n" ] && cp -r "$build/seeds/$n/." "$work/corpus/"
  [ -d "fuzz/$n/regressions" ] && cp -r "fuzz/$n/regressions/." "$work/corpus/"
  local options=()
  [ -f "fuzz/$n/$n.dict" ] && options=("-dict=$root/fuzz/$n/$n.dict")
  # A reader whose limits lie above libFuzzer's default 4096-byte inputs
  # names its own input size in fuzz/<name>/max_len.
  [ -f "fuzz/$n/max_len" ] && options+=("-max_len=$(cat "fuzz/$n/max_len")")
  run_fuzzer "$n" "$work" corpus "${options[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1
  status=$?
  {
    echo "fuzz: $n for ${seconds}s"
    grep -E 'DONE|number_of_executed_units' "$work/log.txt" | tail -2
    if [ $status -ne 0 ]; then
      echo "fuzz: $n FAILED (status $status)"
      tail -60 "$work/log.txt"
      local found=0
      for a in "$work"/artifacts/*; do
        [ -f "$a" ] || continue
        found=1
        echo "reproducer $a:"; od -A d -t x1 "$a" | head -40
      done
      # A failure whose input libFuzzer said it wrote must be there to be
      # replayed; one that went missing is a fault of the run itself.
      if [ $found -eq 0 ] && grep -q 'Test unit written to' "$work/log.txt"; then
        echo "fuzz: $n: the failing input is missing from $work/artifacts:"
        grep 'Test unit written to' "$work/log.txt"
      fi
    fi
  } > "$work/summary.txt"
  return $status
}

# The artifacts land where the run gives them, whatever folder the harness
# stands in while an input runs: one input of the loaders (which stand in a
# scratch folder of their own while it runs) fills a table of 65,536 slots,
# whose 1 MiB array passes a malloc limit of 1 MiB; it must leave its
# out-of-memory file in the artifacts folder, and nothing in the working
# folder of the run or in the source tree. (libFuzzer keeps no artifacts of
# inputs named one by one, so the input runs as a corpus.) Skipped when that
# fuzzer is not built; a misplaced or missing file fails the run.
check_artifacts() {
  local n=loaders
  [ -x "$build/fuzz/fuzz_$n" ] || return 0
  local work="$build/fuzz-work/artifact-check" status
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # Kind 0, then one fill: T[1][i] = T[2] for i up to 2^16.
  printf '\x00\xf0\x00\x01\x10' > "$work/corpus/fill"
  local before after
  before=$(git status --porcelain --untracked-files=all 2>/dev/null)
  run_fuzzer "$n" "$work" corpus -malloc_limit_mb=1 -runs=1
  status=$?
  after=$(git status --porcelain --untracked-files=all 2>/dev/null)
  local problems=()
  [ $status -ne 0 ] || problems+=("the input passed its malloc limit without a failure")
  compgen -G "$work/artifacts/oom-*" > /dev/null || problems+=("no out-of-memory file in $work/artifacts")
  local stray
  stray=$(cd "$work" && find . -mindepth 1 -maxdepth 1 ! -name artifacts ! -name corpus ! -name log.txt)
  [ -z "$stray" ] || problems+=("files beside the artifacts folder: $stray")
  [ "$before" = "$after" ] || problems+=("the source tree changed: $(diff <(echo "$before") <(echo "$after") | grep '^>')")
  if [ ${#problems[@]} -ne 0 ]; then
    echo "fuzz: artifacts check FAILED"
    printf '  %s\n' "${problems[@]}"
    tail -20 "$work/log.txt"
    return 1
  fi
  echo "fuzz: artifacts land in the artifacts folder"
}

failed=0
crashed=0
check_artifacts || failed=1
if [ $parallel -eq 1 ]; then
  pids=()
  for n in "${names[@]}"; do run_one "$n" & pids+=($!); done
  for i in "${!names[@]}"; do
    wait "${pids[$i]}" || { failed=1; crashed=$((crashed + 1)); }
    cat "$build/fuzz-work/${names[$i]}/summary.txt"
  done
else
  for n in "${names[@]}"; do
    run_one "$n" || { failed=1; crashed=$((crashed + 1)); }
    cat "$build/fuzz-work/$n/summary.txt"
  done
fi
echo "fuzz: $(( ${#names[@]} - crashed )) passed, $crashed failed"
exit $failed
