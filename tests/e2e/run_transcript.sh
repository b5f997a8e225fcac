#!/bin/sh
# Runs the program on one transcript and compares what it wrote.
#   run_transcript.sh PROGRAM BASE [ARGUMENT]...
# BASE.in is fed to standard input (nothing when there is no BASE.in); when
# BASE.args exists, each of its lines is one argument of the program (an
# empty file: no argument). The ARGUMENTs come first (the end-to-end cases
# are run with --echo, so that each command line is written after its
# prompt and a reader sees which answer belongs to it). Standard output,
# standard error and the exit status must equal BASE.out, BASE.err and
# BASE.status. The program runs in a fresh directory holding a copy of
# tests/e2e/fixtures, so scripts name their input files fixtures/... and may
# create files of their own.
# Elapsed times (hh:mm:ss,cc) depend on the machine, so in standard output
# they are replaced by "HH:MM:SS,cc" before the comparison.
set -u
prog=$1
base=$2
shift 2
here=$(cd "$(dirname "$base")" && pwd)
name=$(basename "$base")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -d "$here/fixtures" ] && cp -R "$here/fixtures" "$tmp/fixtures"
cd "$tmp" || exit 2
input=/dev/null
[ -f "$here/$name.in" ] && input="$here/$name.in"
if [ -f "$here/$name.args" ]; then
  while IFS= read -r arg || [ -n "$arg" ]; do set -- "$@" "$arg"; done \
    < "$here/$name.args"
fi
"$prog" "$@" < "$input" > out.raw 2> err
echo $? > status
sed -E 's/[0-9]{2,}:[0-9]{2}:[0-9]{2},[0-9]{2}/HH:MM:SS,cc/g' out.raw > out
fail=0
for part in out err status; do
  if ! cmp -s "$part" "$here/$name.$part"; then
    echo "--- $name.$part differs (expected / actual):"
    diff "$here/$name.$part" "$part"
    fail=1
  fi
done
exit $fail
