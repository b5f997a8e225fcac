#!/bin/sh
# Proves that --echo adds the command lines to a transcript and changes
# nothing else.
#   check_echo_strip.sh PROGRAM BASE [REVISION]
# BASE.out is an end-to-end transcript written with --echo (see
# run_transcript.sh). Without REVISION, the program runs BASE.in again
# without --echo, the same way: its standard output must be BASE.out with
# the echoed command lines removed (strip_echo.py), its standard error and
# exit status BASE.err and BASE.status.
# With REVISION, a git commit from before the transcripts were written with
# --echo, the transcript without echoes is BASE.out as it was at that commit
# (and BASE.err and BASE.status must be as they were): a one-off check that
# rewriting the transcripts changed no expectation.
# Exits 77 (reported as skipped) when python3 is not installed.
set -u
if ! command -v python3 >/dev/null 2>&1; then
  echo "SKIPPED: python3 is not installed (Debian: apt-get install python3)"
  exit 77
fi
prog=$1
base=$2
revision=${3:-}
here=$(cd "$(dirname "$base")" && pwd)
name=$(basename "$base")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ -n "$revision" ]; then
  prefix=$(git -C "$here" rev-parse --show-prefix) || exit 2
  for part in out err status; do
    git -C "$here" show "$revision:$prefix$name.$part" > "$tmp/$part" ||
      exit 2
  done
else
  [ -d "$here/fixtures" ] && cp -R "$here/fixtures" "$tmp/fixtures"
  (cd "$tmp" && "$prog" < "$here/$name.in" > out.raw 2> err
   echo $? > status)
  sed -E 's/[0-9]{2,}:[0-9]{2}:[0-9]{2},[0-9]{2}/HH:MM:SS,cc/g' \
    "$tmp/out.raw" > "$tmp/out"
fi

fail=0
for part in err status; do
  if ! cmp -s "$tmp/$part" "$here/$name.$part"; then
    echo "--- $name.$part differs (expected / without --echo):"
    diff "$here/$name.$part" "$tmp/$part"
    fail=1
  fi
done
# The command lines run come from BASE.in and the fixtures it reads.
set -- "$here/$name.in"
if [ -d "$here/fixtures" ]; then
  for file in $(find "$here/fixtures" -type f | sort); do set -- "$@" "$file"; done
fi
python3 "$(dirname "$0")/strip_echo.py" "$here/$name.out" "$tmp/out" "$@" ||
  fail=1
exit $fail
