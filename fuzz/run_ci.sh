#!/usr/bin/env bash
# CI: build the fuzzers and run each for about 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/build.sh
bash fuzz/run.sh -t "${TARVIK_FUZZ_SECONDS:-20}"
