#!/usr/bin/env bash
# Sets up the machine, builds the tarvik tool and the sample game, and runs
# the tool on the shipped examples. Build folder: build (override with
# TARVIK_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TARVIK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF
# Every core, or CMAKE_BUILD_PARALLEL_LEVEL (CMake's own variable) of them.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tarvik samplegame
tool=$(realpath "$build/tools/tarvik/tarvik")
if [ -x examples/run.sh ]; then
  bash examples/run.sh "$tool" "$build/example-runs"
else
  "$tool"
fi
