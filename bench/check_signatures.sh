#!/bin/sh
# Runs the benchmarks of a signatures file (bench/signatures.txt) and
# compares the signature lines each prints with the expected ones.
#   check_signatures.sh SIGNATURES [PROGRAM...]
# PROGRAM: the path of each benchmark program built. A run of a program not
# given (not built here, e.g. without Google Benchmark), or one that needs a
# tool not installed, is left out with a note.
# Exit status: 1 on any difference, failed run or faulty signatures file;
# else 77 when no run could run (no benchmark built), 0 when every run that
# ran matched.
set -u
set -f  # the arguments of a run are split on blanks, never globbed

if [ $# -lt 1 ]; then
  echo "usage: check_signatures.sh SIGNATURES [PROGRAM...]" >&2
  exit 1
fi
signatures=$1
shift
if [ ! -r "$signatures" ]; then
  echo "FAILED: cannot read $signatures"
  exit 1
fi
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# The generated inputs go to a folder of this check only.
TMPDIR=$scratch/tmp
export TMPDIR
mkdir "$TMPDIR"

# The runs start in the scratch folder: the programs' paths are made
# absolute first.
for program in "$@"; do
  case $program in
    /*) printf '%s\n' "$program" ;;
    *) printf '%s\n' "$(pwd)/$program" ;;
  esac
done > "$scratch/programs"
failed=0
left_out=0
ran=0

# The path of a built program named $1, empty if none was given.
program_path() {
  while IFS= read -r path; do
    if [ "$(basename "$path")" = "$1" ]; then
      printf '%s\n' "$path"
      return
    fi
  done < "$scratch/programs"
}

# Compares the lines of $scratch/expected with those of $scratch/got,
# naming the run $1 and both lines of each difference.
compare() {
  RUN=$1 awk '
    FILENAME == ARGV[1] { want[++n] = $0; next }
    { got[++m] = $0 }
    END {
      last = n > m ? n : m
      for (i = 1; i <= last; i++) {
        if (i <= n && i <= m && want[i] == got[i]) continue
        printf "FAILED: %s: signature line %d differs\n", ENVIRON["RUN"], i
        printf "  expected: %s\n", i <= n ? want[i] : "(no line)"
        printf "  got:      %s\n", i <= m ? got[i] : "(no line)"
        bad = 1
      }
      exit bad
    }' "$scratch/expected" "$scratch/got"
}

# Runs the benchmark of the current run, if it can, and checks its lines.
finish_run() {
  [ -n "$run" ] || return 0
  set -- $run
  path=$(program_path "$1")
  if [ -z "$path" ]; then
    echo "left out: $run ($1 not built)"
    left_out=$((left_out + 1))
    return
  fi
  for tool in $needs; do
    if ! command -v "$tool" > /dev/null 2>&1; then
      echo "left out: $run (needs $tool)"
      left_out=$((left_out + 1))
      return
    fi
  done
  shift
  ran=$((ran + 1))
  (cd "$scratch" && "$path" "$@") < /dev/null > "$scratch/output" \
    2> "$scratch/errors"
  status=$?
  if [ $status -ne 0 ]; then
    echo "FAILED: $run: exit status $status"
    tail -n 20 "$scratch/errors"
    failed=1
    return
  fi
  grep '^signature:' "$scratch/output" > "$scratch/got"
  if compare "$run"; then echo "ok: $run"; else failed=1; fi
}

# A line "$ PROGRAM ARGUMENTS..." starts a run; "needs TOOL..." names the
# tools it needs; "signature: ..." lines are its expected lines.
run=""
needs=""
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  case $line in
    '' | '#'*) ;;
    '$ '*)
      finish_run
      run=${line#'$ '}
      needs=""
      : > "$scratch/expected"
      ;;
    'needs '*) needs="$needs ${line#needs }" ;;
    signature:*)
      if [ -z "$run" ]; then
        echo "FAILED: $signatures:$number: a signature line before any run"
        failed=1
      fi
      printf '%s\n' "$line" >> "$scratch/expected"
      ;;
    *)
      echo "FAILED: $signatures:$number: not a run, needs or signature line: $line"
      failed=1
      ;;
  esac
done < "$signatures"
finish_run

# Every benchmark built has a run here, so that a new one is checked too.
while IFS= read -r path; do
  name=$(basename "$path")
  if ! grep -q -e "^\\\$ $name\$" -e "^\\\$ $name " "$signatures"; then
    echo "FAILED: $name has no run in $signatures"
    failed=1
  fi
done < "$scratch/programs"

if [ $failed -ne 0 ]; then exit 1; fi
if [ $ran -eq 0 ]; then
  echo "skipped: no benchmark program given (built with ELORATE_BENCH=OFF)"
  exit 77
fi
echo "$ran run(s) matched, $left_out left out"
