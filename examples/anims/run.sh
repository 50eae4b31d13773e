#!/usr/bin/env bash
# Converts the example animations with the given tarvik binary, in a copy of
# this folder:
#   bash examples/anims/run.sh build/tools/tarvik/tarvik [output folder]
# The folder is copied to the output folder (default build/example-runs/anims,
# where examples/run.sh converts them too) and the script runs there, so the
# .bpp files and the log "Tarvik.log" are written into the copy and nothing
# beside the sources. In a git checkout the copy holds only the files git
# tracks: a .bpp file or a log left here is not part of it.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <path to tarvik> [output folder]" >&2
  exit 2
fi
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${2:-$here/../../build/example-runs/anims}")

# shellcheck source=../copy_tracked.sh
source "$here/../copy_tracked.sh"
rm -rf "$out"
copy_tracked "$here" "$out"
cd "$out"
"$tool" anims.lua "BuildAnimations()"
ls anim/*.bpp bganim/*.bpp
