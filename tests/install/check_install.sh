#!/bin/sh
# Installing into a fresh prefix puts the program and its manual there.
#   check_install.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  exit 1
fi
rm -f "$prefix.log"
fail=0
[ -x "$prefix/bin/elorate" ] || { echo "missing: bin/elorate"; fail=1; }
[ -f "$prefix/share/man/man1/elorate.1" ] ||
  { echo "missing: share/man/man1/elorate.1"; fail=1; }
if [ $fail -eq 0 ] &&
   ! cmp -s "$prefix/share/man/man1/elorate.1" "$(dirname "$0")/../../doc/elorate.1"; then
  echo "installed manual differs from doc/elorate.1"; fail=1
fi
exit $fail
