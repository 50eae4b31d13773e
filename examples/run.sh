#!/usr/bin/env bash
# Runs the example build scripts with a built tarvik:
#   examples/run.sh <path to tarvik> [output folder]
# The data tree is copied into the output folder (default build/example-runs
# beside the examples, where scripts/example.sh puts it too) and each script
# runs from that copy's root, as a data build would run them; nothing is
# written beside the examples. In a git checkout the copy holds only the
# files git tracks: an archive, a log or anything else a user left in the
# examples is not part of them. Elsewhere (an unpacked tarball, a copy of the
# examples) the folder is copied whole: the copy makes a FIFO, device or
# socket in the tree anew without reading it, links stay links, and the
# scripts pass over whatever is neither a file nor a folder, so nothing here
# waits on a FIFO.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <path to tarvik> [output folder]" >&2
  exit 2
fi
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "${2:-$here/../build/example-runs}")

# shellcheck source=copy_tracked.sh
source "$here/copy_tracked.sh"

rm -rf "$out"
mkdir -p "$out/languages"
copy_tracked "$here/data" "$out/data"
cd "$out/data"

echo "== pack the data tree"
"$tool" "$here/pack_data.lua" "PackData('$out/data.pak')"
echo "== one archive per language"
"$tool" "$here/pack_languages.lua" "PackLanguages('$out/languages')"
echo "== manifest (continue and bit operators)"
"$tool" "$here/manifest.lua" "WriteManifest('$out/manifest.txt')"

# The animation examples convert Lua animation descriptions into binary ones,
# in a copy of their folder.
if [ -f "$here/anims/anims.lua" ]; then
  copy_tracked "$here/anims" "$out/anims"
  cd "$out/anims"
  if "$tool" anims.lua "assert(ConvertAnimations, 'no ConvertAnimations')" > /dev/null; then
    echo "== animations"
    "$tool" anims.lua "BuildAnimations()"
  else
    echo "== animations: skipped, this tarvik has no ConvertAnimations"
  fi
fi

echo
echo "Results in $out:"
ls -l "$out" "$out/languages"
cat "$out/manifest.txt"
