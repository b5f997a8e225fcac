#!/bin/sh
# Test of the plots: check_plots.sh PROGRAM OUTDIR
# Runs make_plots.sh and checks that each picture is a non-empty PNG file.
# Exits 77 (reported as skipped) when gnuplot or python3 is not installed.
set -u
for tool in gnuplot python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: apt-get install gnuplot-nox python3)"
    exit 77
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$2"
"$here/make_plots.sh" "$1" "$2" || exit 1
fail=0
for example in round_robin league; do
  for plot in ratings plotres plotdraw; do
    png="$2/$example-$plot.png"
    if [ ! -s "$png" ]; then
      echo "missing or empty: $png"; fail=1
    elif [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
      echo "not a PNG file: $png"; fail=1
    fi
  done
done
[ $fail -eq 0 ] && echo "6 pictures drawn in $2"
exit $fail
