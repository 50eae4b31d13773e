# Sourced by the examples' run scripts.
# copy_tracked FROM TO: copies the folder FROM to TO. In a git checkout only
# the files git tracks are copied, so an archive, a log or anything else a
# user left beside the examples is not part of the copy; elsewhere (an
# unpacked tarball, a copy of the examples) the folder is copied whole, a
# FIFO, device or socket in it made anew without being read. Links stay links.
copy_tracked() {
  local from=$1 to=$2
  mkdir -p "$to"
  if git -c safe.directory='*' -C "$from" ls-files --error-unmatch -- . > /dev/null 2>&1; then
    git -c safe.directory='*' -C "$from" ls-files -z -- . | while IFS= read -r -d '' name; do
      # A tracked file deleted in the work tree is left out.
      [ -e "$from/$name" ] || [ -L "$from/$name" ] || continue
      mkdir -p "$to/$(dirname "$name")"
      cp -P "$from/$name" "$to/$name"
    done
  else
    cp -r "$from/." "$to"
  fi
}
