#!/bin/sh
# A quiet script's standard output depends on nothing but its input: two runs
# of the same script write the same bytes, with no elapsed time among them
# (the fits and interval commands take a machine-dependent time). And with
# both outputs in one log (2>&1), an error message stands where it happened.
#   check_quiet_repeatable.sh PROGRAM FIXTURES
set -u
prog=$1
games=$2/games.pgn
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() {
  "$prog" -q -p "$games" -e elo -e "resolution 101" -e mm -e elostat -e exactdist -e jointdist \
    -e covariance -e "format csv" -e ratings 2>/dev/null
}
run > "$tmp/first.csv"
run > "$tmp/second.csv"
if ! cmp -s "$tmp/first.csv" "$tmp/second.csv"; then
  echo "two runs of the same quiet script differ:"
  diff "$tmp/first.csv" "$tmp/second.csv"
  exit 1
fi
if grep -Eq '[0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{2}' "$tmp/first.csv"; then
  echo "an elapsed time in the output of a quiet script:"
  cat "$tmp/first.csv"
  exit 1
fi
# Every line is a row of the table: as many fields as the header.
if ! awk -F, 'NR == 1 { n = NF } NF != n || n < 2 { bad = 1 } END { exit bad }' \
    "$tmp/first.csv"; then
  echo "the output is not one CSV table:"
  cat "$tmp/first.csv"
  exit 1
fi

"$prog" -q -e "echo before" -e bogus -e "echo after" > "$tmp/log" 2>&1
printf "before\nUnknown command: bogus\ntype '?' for help\nafter\n" > "$tmp/expected"
if ! cmp -s "$tmp/expected" "$tmp/log"; then
  echo "the log of both outputs is out of order (expected / actual):"
  diff "$tmp/expected" "$tmp/log"
  exit 1
fi
