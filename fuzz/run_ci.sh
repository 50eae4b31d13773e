#!/usr/bin/env bash
# CI: build the fuzzers and run each in turn for five seconds a core, at
# least 10 and at most 20, so the fifteen targets take two and a half
# minutes on two cores and the whole CI run keeps under its 40 minutes there.
# Everything the run writes (corpora, logs, crash files) stays in the fuzz
# build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc)
export TARVIK_FUZZ_JOBS=${TARVIK_FUZZ_JOBS:-$cores}
seconds=$((5 * cores))
[ "$seconds" -ge 10 ] || seconds=10
[ "$seconds" -le 20 ] || seconds=20
bash fuzz/build.sh
bash fuzz/run.sh -t "${TARVIK_FUZZ_SECONDS:-$seconds}"
