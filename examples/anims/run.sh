#!/usr/bin/env bash
# Converts the example animations with the given tarvik binary:
#   bash examples/anims/run.sh build/tools/tarvik/tarvik
set -euo pipefail
tool=$(realpath "$1")
cd "$(dirname "$0")"
"$tool" anims.lua "BuildAnimations()"
ls anim/*.bpp bganim/*.bpp
