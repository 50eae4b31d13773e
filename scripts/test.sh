#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UBSan, and
# runs every test. Build folder: build-test (override with TARVIK_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TARVIK_BUILD_DIR:-build-test}
# Builds and test runs use every core; CMAKE_BUILD_PARALLEL_LEVEL=N (CMake's
# own variable) uses N.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export TARVIK_FUZZ_JOBS=${TARVIK_FUZZ_JOBS:-$jobs}
# TARVIK_WERROR=ON makes warnings in our own code fail the build here (the
# fuzz build too).
export TARVIK_WERROR=${TARVIK_WERROR:-ON}
start=$SECONDS
# The checked build is compiled lightly: -O1 keeps AddressSanitizer's stacks
# readable and the tests quick, -g1 keeps line numbers, and NDEBUG matches what
# ships. It nearly halves the compile time against -O2 -g on a small machine.
# The test programs' own code (tests/) is compiled with -Og: instrumented the
# same, it halves the time of their sources, which are most of this build's
# (the engine's code under test keeps -O1; the plain build below compiles the
# tests with -O2 for the optimiser's warnings). Every build here builds only
# the target tarvik_tests, what CTest runs (no benchmark: none runs here).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=ON -DTARVIK_WERROR="$TARVIK_WERROR" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DTARVIK_TEST_COMPILE_OPTIONS=-Og -DTARVIK_BUILD_BENCH=OFF --graphviz="$build/graph/tarvik.dot"
# Modules link downward only: a cycle in the link graph fails the run.
python3 scripts/check_link_cycles.py "$build/graph/tarvik.dot"
# And include downward only, but for the few upward includes the script lists
# with their reasons: a new cycle between src/ folders fails the run.
python3 scripts/check_include_cycles.py .
# Every SDL call of platform/ that can reach the display runs guarded against
# its loss, through one file: one anywhere else fails the run.
python3 scripts/check_sdl_calls.py .
# A clean build prints no note from a library's headers (luabind's users
# define what Boost's bind asks of them): the build's output is kept and read.
cmake --build "$build" -j "$jobs" --target tarvik_tests 2>&1 | tee "$build/build-output.txt"
if grep -q '#pragma message' "$build/build-output.txt"; then
  echo "test.sh: the build printed a header's note:" >&2
  grep -m 3 -A 2 '#pragma message' "$build/build-output.txt" >&2
  exit 1
fi
# The level editor, played from the checkout, writes its snapshots into the
# data folder: git ignores them.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
  ! git check-ignore -q examples/samplegame/data/autosave/auto_000; then
  echo "test.sh: git does not ignore the level editor's snapshots (examples/samplegame/data/autosave/)" >&2
  exit 1
fi
echo "test.sh: checked build done at $((SECONDS - start)) s"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Entries without a limit of their own get 25 minutes.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1500
echo "test.sh: tests done at $((SECONDS - start)) s"
# Every test once more in a build without the sanitizers, of the code the
# default configuration makes (RelWithDebInfo's -O2 and NDEBUG): what a
# user's own build runs, and the warnings only the optimiser of -O2 finds.
# Line tables only (-g1 for -g) change no instruction and save near a third
# of the compile time. A test that needs the sanitizers skips there, saying
# why; the heap test, which reads glibc's allocator (the sanitizers replace
# it), runs only there.
plain=${TARVIK_PLAIN_BUILD_DIR:-build-plain}
cmake -S . -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WERROR="$TARVIK_WERROR" -DTARVIK_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$plain" -j "$jobs" --target tarvik_tests
echo "test.sh: plain build done at $((SECONDS - start)) s"
ctest --test-dir "$plain" --output-on-failure -j "$jobs" --timeout 1500
if ! grep -q '^\[       OK \] RenderTest.SteadyFramesDrawWithoutGrowingOrShrinkingTheHeap ' "$plain/Testing/Temporary/LastTest.log"; then
  echo "test.sh: the heap test did not run in the plain build" >&2
  exit 1
fi
# Only a plain build throws std::bad_alloc (the sanitizers' allocator ends the
# program instead): one of the tool's kit probes runs short of memory there.
if ! grep -q '^\[       OK \] Probes/KitCallFailure.IsALuaErrorThatLeavesNothingBehind/SearchpathWhoseFileNameOutgrowsTheMemory ' \
  "$plain/Testing/Temporary/LastTest.log"; then
  echo "test.sh: the tool's probe short of memory did not run in the plain build" >&2
  exit 1
fi
echo "test.sh: plain tests done at $((SECONDS - start)) s"
# Archive saves deflate on worker threads: the archive tests once more under
# ThreadSanitizer, building only the vfs library and its test (which links
# the tests' main alone, not the engine test_support brings).
tsan=${TARVIK_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE_THREAD=ON -DTARVIK_BUILD_BENCH=OFF
cmake --build "$tsan" -j "$jobs" --target vfs_tests
# The tables of millions of records are read on one thread: slow under
# ThreadSanitizer and nothing for it to see.
GTEST_FILTER='-Tables/ArchiveClaim.*' TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} \
  ctest --test-dir "$tsan" -R '^vfs_tests$' --output-on-failure
echo "test.sh: thread-checked archive tests done at $((SECONDS - start)) s"
if [ -x fuzz/run_ci.sh ]; then
  bash fuzz/run_ci.sh
fi
echo "test.sh: all done at $((SECONDS - start)) s"
