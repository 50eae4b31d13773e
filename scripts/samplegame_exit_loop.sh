#!/usr/bin/env bash
# Runs the sample game headless for a few frames, again and again, as CI and
# players do: every run must end by itself with status 0, and, built with the
# sanitizers, print nothing of theirs (a clean quit prints no leak report and
# no table of matched suppressions). A run that has not ended within its
# limit gets SIGTERM, then SIGKILL, and counts as a hang. The limit is
# counted on the wall clock, or, with TARVIK_IDLE_TIMEOUT naming the tests'
# idle_timeout program (as CTest's runs do), on the time an idle machine would
# have taken: the time a run stood ready while other programs had the
# processors is not counted, so a loop beside a build is not cut short.
# The runs go several at once: a game that hangs at exit does so when its
# renderer's threads race its exit, which a busy machine makes far likelier
# than a quiet one (without the renderer's wait at the last device, 2 hangs
# in 100 runs four at a time, none in 70 one at a time).
#   scripts/samplegame_exit_loop.sh <path to samplegame> [runs=20] [seconds a run=60] [runs at once=1]
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <path to samplegame> [runs] [seconds a run] [runs at once]" >&2
  exit 2
fi
game=$(realpath "$1")
runs=${2:-20}
limit=${3:-60}
width=${4:-1}
if [ -n "${TARVIK_IDLE_TIMEOUT:-}" ]; then
  limiter=("$(realpath "$TARVIK_IDLE_TIMEOUT")")
else
  limiter=(timeout -k 10)
fi
cd "$(dirname "$0")/../examples/samplegame"
# The game keeps its save in the user's data folder; each loop starts from none and leaves
# the user's own alone.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# One loop: runs $2, $2 + width, ... up to runs, in a save folder of its own;
# prints one line per failed run.
loop() {
  local dir="$home/$1"
  mkdir -p "$dir"
  for ((i = $2; i <= runs; i += width)); do
    HOME="$dir" XDG_DATA_HOME="$dir" TARVIK_HEADLESS=1 "${limiter[@]}" "$limit" "$game" --frames 30 > "$dir/run.log" 2>&1
    local status=$?
    if [ $status -ne 0 ]; then
      if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        echo "run $i: still running after $limit s (status $status)"
      else
        echo "run $i: exit status $status"
      fi
      tail -n 20 "$dir/run.log"
    elif grep -q -e 'Sanitizer' -e 'Suppressions used' "$dir/run.log"; then
      echo "run $i: ended with status 0 but printed the sanitizer's output"
      tail -n 20 "$dir/run.log"
    fi
  done
}
for ((l = 1; l <= width; l++)); do
  loop "loop$l" "$l" > "$home/loop$l.out" &
done
wait
failed=$(cat "$home"/loop*.out | grep -c '^run [0-9]*: ')
cat "$home"/loop*.out
echo "$((runs - failed)) of $runs runs ended with status 0 and no sanitizer output ($width at a time)"
[ "$failed" -eq 0 ]
