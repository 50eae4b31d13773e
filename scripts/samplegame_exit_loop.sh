#!/usr/bin/env bash
# Runs the sample game headless for a few frames, again and again, as CI and
# players do: every run must end by itself with status 0. A run that has not
# ended within its limit gets SIGTERM, then SIGKILL, and counts as a hang.
#   scripts/samplegame_exit_loop.sh <path to samplegame> [runs=20] [seconds a run=60]
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <path to samplegame> [runs] [seconds a run]" >&2
  exit 2
fi
game=$(realpath "$1")
runs=${2:-20}
limit=${3:-60}
cd "$(dirname "$0")/../examples/samplegame"
# The game keeps its save in the user's data folder; each loop starts from none and leaves
# the user's own alone.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failed=0
for ((i = 1; i <= runs; i++)); do
  HOME="$home" XDG_DATA_HOME="$home" TARVIK_HEADLESS=1 timeout -k 10 "$limit" "$game" --frames 30 > "$home/run.log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    failed=$((failed + 1))
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      echo "run $i: still running after $limit s (status $status)"
    else
      echo "run $i: exit status $status"
    fi
    tail -n 20 "$home/run.log"
  fi
done
echo "$((runs - failed)) of $runs runs ended with status 0"
[ $failed -eq 0 ]
