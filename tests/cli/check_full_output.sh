#!/bin/sh
# A run whose standard output cannot be written fails (status 1), even when
# every command succeeded; the same commands into a file succeed.
#   check_full_output.sh PROGRAM
# Exits 77 (skipped) when the system has no /dev/full.
set -u
prog=$1
if [ ! -w /dev/full ]; then
  echo "no /dev/full: test skipped"
  exit 77
fi
"$prog" -q -e "echo hello" > /dev/full 2>/dev/null
full=$?
"$prog" -q -e "echo hello" > /dev/null
fine=$?
if [ $full -ne 1 ] || [ $fine -ne 0 ]; then
  echo "status $full into /dev/full (expected 1), $fine into /dev/null (expected 0)"
  exit 1
fi
