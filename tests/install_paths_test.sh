#!/bin/sh
# Nothing installed names the build folder or the source tree: the build is
# installed under a fresh prefix and every installed file's bytes are
# searched for both folders, as written and as the system resolves them.
# Environment: MIROVANT_BUILD (the build folder), MIROVANT_SOURCE, CMAKE.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$CMAKE" --install "$MIROVANT_BUILD" --prefix "$work/prefix" > /dev/null
status=0
folders=$(printf '%s\n' "$MIROVANT_BUILD" "$MIROVANT_SOURCE" "$(realpath "$MIROVANT_BUILD")" "$(realpath "$MIROVANT_SOURCE")" |
  sort -u)
for folder in $folders; do
  found=$(grep -rlaF -- "$folder" "$work/prefix" || true)
  if [ -n "$found" ]; then
    echo "installed files that hold $folder:" >&2
    echo "$found" | sed "s|^$work/prefix/|  |" >&2
    status=1
  fi
done
# The test means something only if the install put the programs there.
for program in mirovant mirovant-id mirovant-model; do
  [ -x "$work/prefix/bin/$program" ] || { echo "bin/$program was not installed" >&2; status=1; }
done
[ $status -eq 0 ] && echo "install: no installed file names $MIROVANT_BUILD or $MIROVANT_SOURCE"
exit $status
