#!/usr/bin/env bash
# Builds every fuzzer with clang, libFuzzer, AddressSanitizer and UBSan into
# build-fuzz (override with TARVIK_FUZZ_BUILD_DIR), at -O1 with line tables
# only: quick to compile, still fast enough to fuzz and to read a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARVIK_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DTARVIK_BUILD_FUZZ=ON -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF \
  -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" >/dev/null
targets=$(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[a-z0-9_]*\|make_seeds\):.*/\1/p' | tr '\n' ' ')
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
cmake --build "$build" -j "${TARVIK_FUZZ_JOBS:-4}" --target $targets
rm -rf "$build/seeds"; mkdir -p "$build/seeds"
(cd "$build/seeds" && ../fuzz/make_seeds .)
