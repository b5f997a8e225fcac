#!/bin/sh
# Test of the CSV and JSON tables: run_table_test.sh PROGRAM WORKDIR
# Exits 77 (reported as skipped) when python3 is not installed.
set -u
if ! command -v python3 >/dev/null 2>&1; then
  echo "SKIPPED: python3 is not installed (Debian: apt-get install python3)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$2"
mkdir -p "$2" || exit 2
exec python3 "$here/check_tables.py" "$1" "$2"
