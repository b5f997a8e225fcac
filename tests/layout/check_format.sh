#!/bin/sh
# Checks that the C++ sources follow the project's .clang-format.
#   check_format.sh [--fix] [ROOT]
# Looks at every *.h and *.cpp under ROOT's src, tests, bench and fuzz,
# except the trees under tests/layout/fixtures: they are inputs of the
# layout check, whose expected output names their line numbers. Exits 1 and
# names each file that is not formatted; with --fix, formats them in place.
# Uses clang-format-14 and no other version, since another version formats
# some constructs differently; exits 77 (skipped) when it is not installed.
# The file lists are split on white space: no source name has any.
# shellcheck disable=SC2086
set -u
fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../..}
cd "$root" || exit 2
[ -f .clang-format ] || { echo "no .clang-format in $root"; exit 2; }
clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "$clang_format not found (Debian package clang-format-14): skipped"
  exit 77
fi

# A broken .clang-format would otherwise be reported once a file.
"$clang_format" --dump-config >/dev/null || exit 2

sources=$(find src tests bench fuzz -path tests/layout/fixtures -prune -o \
  -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort)

if [ "$fix" -eq 1 ]; then
  exec "$clang_format" -i $sources
fi

# One run over every file; each complaint starts with FILE:LINE:COLUMN.
report=$("$clang_format" --dry-run --Werror $sources 2>&1) && {
  set -- $sources
  echo "$# files formatted"
  exit 0
}
complaint=': error: code should be clang-formatted'
unformatted=$(printf "%s\n" "$report" |
  sed -n "s/^\([^:]*\):[0-9]*:[0-9]*$complaint.*/\1/p" | uniq)
if [ -z "$unformatted" ]; then
  # Not a formatting complaint (an unreadable file, say): show it.
  printf "%s\n" "$report"
  exit 2
fi
for f in $unformatted; do
  # The first complaint of each file shows where.
  printf "not formatted: %s\n  %s\n" "$f" \
    "$(printf "%s\n" "$report" | grep -m 1 "^$f:")"
done
set -- $unformatted
echo "$# file(s) not formatted; run: make format"
exit 1
