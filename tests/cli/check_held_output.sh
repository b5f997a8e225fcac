#!/bin/sh
# A command whose output goes to a file written in place (here a file with
# two hard links) changes that file only when it succeeds, however long its
# output; one into a dangling symbolic link creates nothing when it fails;
# an output that cannot be written at the end is kept in a temporary file,
# which the error names.
#   check_held_output.sh PROGRAM
set -u
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir tmp
TMPDIR=$work/tmp
export TMPDIR
failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# About 1.4 MB of output: past any buffer and past what is held in memory.
i=0
while [ $i -lt 30000 ]; do
  echo "echo line $i of a long output that goes on and on"
  i=$((i + 1))
done > long.txt
sed 's/^echo //' long.txt > expected.txt
{ cat long.txt; echo "nosuchcommand"; } > failing.txt
printf 'precious\n' > precious.txt

printf 'precious\n' > a.txt
ln a.txt b.txt
"$prog" -q -e "myself <failing.txt >a.txt" > /dev/null 2>&1
status=$?
[ $status -eq 1 ] || fail "failed command into a linked file: status $status"
cmp -s b.txt precious.txt || fail "failed command changed the linked file"

ln -s missing.txt dangling.txt
"$prog" -q -e "myself <failing.txt >dangling.txt" > /dev/null 2>&1
[ -e missing.txt ] && fail "failed command created the file of a dangling link"
[ -L dangling.txt ] || fail "the dangling link is gone"

# An append (>>) to a file that is not there, or through a dangling link,
# makes the file only when the command succeeds.
ln -s missing_appended.txt dangling_append.txt
for target in appended.txt dangling_append.txt; do
  "$prog" -q -e "myself <failing.txt >>$target" > /dev/null 2>&1
done
[ -e appended.txt ] && fail "failed append created its file"
[ -e missing_appended.txt ] &&
  fail "failed append created the file of a dangling link"
[ -n "$(ls -A | grep '^\.')" ] && fail "temporaries left: $(ls -A | grep '^\.')"
[ -z "$(ls tmp)" ] || fail "temporary files left behind: $(ls tmp)"
for target in appended.txt dangling_append.txt; do
  "$prog" -q -e "myself <long.txt >>$target" > /dev/null 2>&1
done
cmp -s appended.txt expected.txt || fail "append to a new file"
cmp -s missing_appended.txt expected.txt ||
  fail "append through a dangling link"
[ -L dangling_append.txt ] || fail "the dangling link of the append is gone"

"$prog" -q -e "myself <long.txt >a.txt" > /dev/null 2>&1
status=$?
[ $status -eq 0 ] || fail "command into a linked file: status $status"
cmp -s b.txt expected.txt || fail "the linked file does not hold the output"
"$prog" -q -e "myself <long.txt >dangling.txt" > /dev/null 2>&1
cmp -s missing.txt expected.txt || fail "the dangling link's file was not made"

# The file size limit is lowered while the command runs, after its output
# was held: the final write fails (with SIGXFSZ ignored).
if command -v prlimit > /dev/null 2>&1; then
  printf 'precious\n' > a.txt
  { cat long.txt; echo '! prlimit --pid $PPID --fsize=100000'; } > limit.txt
  (trap '' XFSZ; "$prog" -q -e "myself <limit.txt >a.txt" > log.txt 2>&1)
  status=$?
  [ $status -eq 1 ] || fail "final write that fails: status $status"
  cmp -s b.txt precious.txt || fail "a final write that failed changed the file"
  kept=$(ls tmp)
  [ "$(cat log.txt)" = "Error: could not write a.txt; the output is kept in $TMPDIR/$kept" ] ||
    fail "message: $(cat log.txt)"
  [ -n "$kept" ] && cmp -s "tmp/$kept" expected.txt ||
    fail "the kept file does not hold the output"
else
  echo "no prlimit: the failing final write is not checked"
fi
[ $failures -eq 0 ]
