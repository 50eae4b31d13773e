#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UBSan, and
# runs every test. Build folder: build-test (override with TARVIK_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TARVIK_BUILD_DIR:-build-test}
jobs=$(nproc)
# TARVIK_WERROR=ON makes warnings in our own code fail the build here (the
# fuzz build too).
export TARVIK_WERROR=${TARVIK_WERROR:-ON}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=ON -DTARVIK_WERROR="$TARVIK_WERROR" \
  --graphviz="$build/graph/tarvik.dot"
# Modules link downward only: a cycle in the link graph fails the run.
python3 scripts/check_link_cycles.py "$build/graph/tarvik.dot"
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
# Archive saves deflate on worker threads: the archive tests once more under
# ThreadSanitizer, building only the vfs library and its test.
tsan=${TARVIK_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE_THREAD=ON -DTARVIK_BUILD_BENCH=OFF
cmake --build "$tsan" -j "$jobs" --target vfs_tests
# The tables of millions of records are read on one thread: slow under
# ThreadSanitizer and nothing for it to see.
GTEST_FILTER='-Tables/ArchiveClaim.*' TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} \
  ctest --test-dir "$tsan" -R '^vfs_tests$' --output-on-failure
if [ -x fuzz/run_ci.sh ]; then
  bash fuzz/run_ci.sh
fi
