#!/bin/sh
# Splits a PGN file into N files of about as many games each, in order:
# DIR/part0000.pgn, DIR/part0001.pgn, ... Read back in the order of their
# names, they hold the file's text as it was. A game starts at a line that
# starts with "[Event " (the whole file goes to one part without any).
#   split_pgn.sh FILE N DIR
set -eu
if [ $# -ne 3 ]; then
  echo "usage: split_pgn.sh FILE N DIR" >&2
  exit 2
fi
file=$1
parts=$2
dir=$3
mkdir -p "$dir"
games=$(grep -c '^\[Event ' "$file" || true)
LC_ALL=C awk -v games="$games" -v parts="$parts" -v dir="$dir" '
  BEGIN { part = 0; seen = 0; out = sprintf("%s/part%04d.pgn", dir, part) }
  /^\[Event / {
    # Game number seen goes to part floor(seen * parts / games).
    want = games > 0 ? int(seen * parts / games) : 0
    if (want > part) {
      close(out)
      part = want
      out = sprintf("%s/part%04d.pgn", dir, part)
    }
    seen++
  }
  { print > out }
' "$file"
