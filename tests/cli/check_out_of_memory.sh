#!/bin/sh
# Running out of memory under an address-space limit (prlimit --as), while
# readpgn reads a small compressed file of a million times the same games
# (made here with zstd, xz and bzip2, whichever are installed): the command
# fails with "Error: out of memory reading FILE" on the stream where every
# error goes, the games loaded before it are still there, its redirection
# leaves no file and no temporary, and the program goes on (status 1 under
# -q) or, under --bail, stops there with status 1.
#   check_out_of_memory.sh PROGRAM ADDRESS_SANITIZER
# ADDRESS_SANITIZER is ON when the program is built with it: the sanitizer
# reserves terabytes of address space at start, so no limit can be set.
# Skipped (77) then, and without prlimit or any of the compressors.
set -u
prog=$1
if [ "${2:-OFF}" = ON ]; then
  echo "built with the address sanitizer, which needs more address space than any limit: test skipped"
  exit 77
fi
if ! command -v prlimit > /dev/null; then
  echo "no prlimit (util-linux): test skipped"
  exit 77
fi
formats=
for tool in zstd xz bzip2; do
  command -v $tool > /dev/null && formats="$formats $tool"
done
if [ -z "$formats" ]; then
  echo "none of zstd, xz and bzip2: test skipped"
  exit 77
fi

case $prog in
  /*) ;;
  *) prog=$(pwd)/$prog ;;
esac
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# Temporaries beside the target and in the temporary folder are both seen.
TMPDIR=$dir
export TMPDIR
# Enough for the program to start and read small.pgn, far too little for
# the 25 million games of a bomb (300 MB of game records alone).
limit=200000000
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

printf '[White "Alice"]\n[Black "Bob"]\n[Result "1-0"]\n1-0\n\n[White "Bob"]\n[Black "Carol"]\n[Result "1/2-1/2"]\n1/2-1/2\n\n' > small.pgn
# 8 MB of games, compressed once; the bomb is 125 copies of it, read as one
# stream (or frame) after another: 1 GB of text.
yes '[White "a"][Black "b"][Result "1-0"] 1-0' | head -n 200000 > part.pgn
"$prog" -q -p small.pgn -e players > players.expected 2> /dev/null

# Which of out and err holds the error line of the run just made.
stream_of() {
  for s in out err; do
    if grep -q "^Error: $1" $s; then
      echo $s
      return
    fi
  done
  echo none
}

first=
for tool in $formats; do
  case $tool in
    zstd) bomb=bomb.pgn.zst ;;
    xz) bomb=bomb.pgn.xz ;;
    bzip2) bomb=bomb.pgn.bz2 ;;
  esac
  $tool -c < part.pgn > part.z
  i=0
  while [ $i -lt 125 ]; do
    cat part.z
    i=$((i + 1))
  done > $bomb
  rm part.z

  # The bomb after a file that cannot be opened, whose error shows where
  # errors go; with the first format, once more into a file.
  script="readpgn missing.pgn
readpgn small.pgn
readpgn $bomb"
  [ -z "$first" ] && script="$script
readpgn $bomb > kept.txt"
  printf '%s\nplayers\n' "$script" | prlimit --as=$limit "$prog" -q > out 2> err
  status=$?
  [ $status -eq 1 ] || fail "$tool: status $status, expected 1"
  where=$(stream_of "could not open PGN file: missing.pgn")
  [ $where != none ] || fail "$tool: the error of missing.pgn is missing"
  [ "$(stream_of "out of memory reading $bomb\$")" = "$where" ] ||
    fail "$tool: no 'Error: out of memory reading $bomb' on std$where"
  grep -q terminate err && fail "$tool: the program was terminated"
  grep -v '^Error: ' out > listing
  cmp -s listing players.expected ||
    fail "$tool: players after the failed readpgn: $(cat listing)"
  if [ -z "$first" ]; then
    first=$bomb
    [ "$(cat out err | grep -c "^Error: out of memory reading $bomb")" -ge 2 ] ||
      fail "$tool: the readpgn into kept.txt did not fail as out of memory"
    stray=$(ls -A | grep -v -x -e small.pgn -e part.pgn -e players.expected \
      -e 'bomb\.pgn\..*' -e out -e err -e listing)
    [ -z "$stray" ] || fail "$tool: left behind: $stray"
  fi
done

# The covariance of 10,000 players takes four matrices of 800 MB: covariance
# and los fail, and the ratings and their intervals stay those of mm.
awk 'BEGIN {
  for (i = 0; i < 10000; i++) {
    printf "[White \"p%d\"][Black \"p%d\"][Result \"%s\"] *\n", i, (i + 1) % 10000, i % 3 ? "1-0" : "1/2-1/2"
    printf "[White \"p%d\"][Black \"p%d\"][Result \"0-1\"] *\n", i, (i * 7 + 3) % 10000
  }
}' > many.pgn
unclocked() { grep -v -e '^Error: ' -e '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'; }
printf 'readpgn many.pgn\nelo\nmm\nratings\n' | "$prog" -q 2> /dev/null | unclocked > ratings.expected
printf 'readpgn missing.pgn\nreadpgn many.pgn\nelo\nmm\ncovariance\nlos 0 3\nratings\n' |
  prlimit --as=1000000000 "$prog" -q > out 2> err
status=$?
[ $status -eq 1 ] || fail "covariance: status $status, expected 1"
where=$(stream_of "could not open PGN file: missing.pgn")
[ "$(grep -c '^Error: out of memory computing the covariance of 10000 players$' $where)" -eq 2 ] ||
  fail "covariance: not two 'Error: out of memory computing the covariance of 10000 players' on std$where"
unclocked < out | cmp -s - ratings.expected || fail "covariance: the ratings changed"

# Under --bail the run ends at the failed readpgn.
prlimit --as=$limit "$prog" -q --bail -p small.pgn -p $first -e players > out 2> err
status=$?
[ $status -eq 1 ] || fail "--bail: status $status, expected 1"
cat out err | grep -q "^Error: out of memory reading $first\$" ||
  fail "--bail: no 'Error: out of memory reading $first'"
grep -q Alice out && fail "--bail: players ran after the failed readpgn"
exit $failed
