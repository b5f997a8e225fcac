#!/bin/sh
# Signals sent to a running program.
#   run_signal_test.sh PROGRAM
# Each signal that ends the program is sent while a command writes a ">"
# redirection (readpgn waits on a named pipe that nobody writes, so the
# temporary beside the target is there): the program must end by that very
# signal (status 128 + N, as a shell loop or make sees it), leave no
# temporary and leave the target as it was. Then, under "ulimit -f", a
# redirection past the limit fails with its message and the run goes on.
# Exits 77 (skipped) when env cannot restore the default signal actions
# (a shell starts background commands with SIGINT and SIGQUIT ignored).
set -u
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if ! env --default-signal true 2>/dev/null; then
  echo "env --default-signal is not available: signal test skipped"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
ulimit -c 0  # QUIT, ABRT and XCPU would dump a core
mkfifo games.pgn
fail=0

# The temporaries beside out.txt.
temporaries() { ls -A | grep '^\.out\.txt\.' ; }

# Waits (up to 30 s) until the redirection's temporary is there.
wait_for_temporary() {
  i=0
  while [ -z "$(temporaries)" ]; do
    i=$((i + 1))
    if [ $i -gt 300 ] || ! kill -0 "$1" 2>/dev/null; then
      echo "$2: no temporary file appeared beside out.txt"
      return 1
    fi
    sleep 0.1
  done
}

for sig in QUIT ABRT XCPU ALRM USR1 USR2 TERM INT HUP PIPE VTALRM PROF; do
  echo "the old contents" > out.txt
  env --default-signal "$prog" -q -e "readpgn games.pgn >out.txt" \
    >/dev/null 2>&1 &
  pid=$!
  if ! wait_for_temporary $pid $sig; then
    kill -9 $pid 2>/dev/null
    wait $pid
    fail=1
    continue
  fi
  kill -s $sig $pid
  wait $pid
  status=$?
  if [ $status -le 128 ] || [ "$(kill -l $status)" != "$sig" ]; then
    echo "$sig: the program ended with status $status, not by the signal"
    fail=1
  fi
  if [ -n "$(temporaries)" ]; then
    echo "$sig: a temporary file was left behind: $(temporaries)"
    temporaries | xargs rm -f
    fail=1
  fi
  if [ "$(cat out.txt)" != "the old contents" ]; then
    echo "$sig: the target was changed"
    fail=1
  fi
done

# A file size limit of 2 blocks: the list of 200 players does not fit, the
# redirection fails with its message and the next command still runs.
awk 'BEGIN { for (i = 0; i < 200; i++)
  printf "[White \"Player %d\"]\n[Black \"Player %d\"]\n[Result \"1-0\"]\n\n1-0\n\n",
    i, (i + 1) % 200 }' > ring.pgn
(
  ulimit -f 2
  "$prog" -q -p ring.pgn -e elo -e "ratings >list.txt" -e "echo still running" \
    >run.txt 2>&1
)
status=$?
if [ $status -ne 1 ] || ! grep -q -x 'Error: could not write list.txt' run.txt ||
   ! grep -q -x 'still running' run.txt; then
  echo "ulimit -f: status $status (1 expected), and the output:"
  cat run.txt
  fail=1
fi
if [ -e list.txt ] || [ -n "$(ls -A | grep '^\.list\.txt\.')" ]; then
  echo "ulimit -f: the failed redirection left list.txt or its temporary"
  fail=1
fi
exit $fail
