#!/usr/bin/env bash
# CI: build the fuzzers and run each for a while: 20 seconds on four cores
# or more, 10 on fewer, so the whole run keeps its time on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc)
export TARVIK_FUZZ_JOBS=${TARVIK_FUZZ_JOBS:-$cores}
seconds=20
[ "$cores" -ge 4 ] || seconds=10
bash fuzz/build.sh
bash fuzz/run.sh -t "${TARVIK_FUZZ_SECONDS:-$seconds}"
