#!/bin/sh
# The manual page renders without a single warning.
#   check_manual.sh MANUAL
set -u
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed (Debian package groff-base): manual not checked"
  exit 77
fi
# At groff's own line length, and as man shows it on narrow terminals.
fail=0
for length in "" -rLL=60n -rLL=78n; do
  warnings=$(groff -man -ww -Tutf8 $length "$1" 2>&1 >/dev/null)
  status=$?
  if [ $status -ne 0 ] || [ -n "$warnings" ]; then
    echo "groff -man -ww -Tutf8 $length (status $status) on $1:"
    echo "$warnings"
    fail=1
  fi
done
exit $fail
