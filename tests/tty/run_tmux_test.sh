#!/bin/sh
# Line editing as a person uses it: the program runs at a terminal (tmux on a
# socket of its own, HOME a scratch folder), keys are typed with send-keys
# and the screen is read with capture-pane.
#   run_tmux_test.sh PROGRAM
# Types "echo hello", recalls it with the Up arrow, ends with "x"; then checks
# the history file and that a second session recalls the first one's lines
# (Up arrow, Ctrl-R) and edits a line with the Left arrow; that two sessions
# side by side both keep their lines and a file that is no history file is
# left alone; that --echo does not repeat a typed line. Last, Ctrl-C: at the
# prompt it drops the typed line, during a command (readpgn, mm) it stops the
# command with the data as before, and two in a row end the program by
# SIGINT.
# Exits 77 (skipped) when tmux is not installed.
set -u
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed (Debian package tmux): terminal test skipped"
  exit 77
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
unset TMUX
scratch=$(mktemp -d)
socket="elorate_tty_$$"
history="$scratch/.elorate_history"
t() { tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server >/dev/null 2>&1; rm -rf "$scratch"' EXIT

screen() { t capture-pane -p -t test; }
# Lines of the screen equal to $1.
count() { screen | grep -c -x -F -e "$1"; }
# Waits (up to 30 s) until the screen has at least $2 lines equal to $1.
wait_for() {
  i=0
  while [ "$(count "$1")" -lt "$2" ]; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then
      echo "timed out waiting for $2 line(s) '$1'; the screen:"
      screen
      exit 1
    fi
    sleep 0.1
  done
}
# Starts the program in a fresh session named test; $1: its options. The
# shell around it outlives a Ctrl-C, to show how the program ended.
start() {
  t kill-session -t test >/dev/null 2>&1
  t new-session -d -s test -x 100 -y 30 \
    "trap : INT; cd '$scratch' && HOME='$scratch' TERM=xterm '$prog' ${1:-}; echo \"[exit \$?]\"; sleep 60"
  wait_for "ResultSet>" 1
}
# Types the command line $2 after the prompt $1 and waits for the next
# prompt; the line must not be on the screen yet.
run() {
  t send-keys -t test "$2" Enter
  wait_for "$1$2" 1
  wait_for "$1" 1
}
# Waits (up to 30 s) until a line of the screen starts with $1.
wait_for_start() {
  i=0
  while ! screen | grep -q -e "^$1"; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then
      echo "timed out waiting for a line starting '$1'; the screen:"
      screen
      exit 1
    fi
    sleep 0.1
  done
}
# Games between the players "$1 0" ... "$1 ($2 - 1)", each against the next.
chain_pgn() {
  awk -v p="$1" -v n="$2" 'BEGIN { for (i = 0; i + 1 < n; i++)
    printf "[White \"%s %d\"]\n[Black \"%s %d\"]\n[Result \"1-0\"]\n\n1-0\n\n",
      p, i, p, i + 1 }'
}

start
# Keys are sent only once the editor shows its prompt: typed earlier, the
# terminal would echo them itself.
t send-keys -t test "echo hello" Enter
wait_for "hello" 1
wait_for "ResultSet>" 1
t send-keys -t test Up Enter
wait_for "hello" 2
wait_for "ResultSet>" 1
t send-keys -t test "x" Enter
wait_for "[exit 0]" 1
fail=0
if [ "$(count "ResultSet>echo hello")" -ne 2 ]; then
  echo "the recalled line is not shown after the prompt; the screen:"
  screen
  fail=1
fi

# The history keeps each line once (the recalled line repeats the one
# before); a blank is stored as \040.
if [ ! -f "$history" ]; then
  echo "no history file $history"
  exit 1
fi
if ! grep -q -x -e 'echo hello' -e 'echo\\040hello' "$history" ||
   ! grep -q -x 'x' "$history" ||
   [ "$(grep -c -e 'echo hello' -e 'echo\\040hello' "$history")" -ne 1 ]; then
  echo "history file lacks 'echo hello' once and 'x':"
  cat "$history"
  fail=1
fi
# The lines name files: only the owner may read them.
mode=$(stat -c %a "$history")
if [ "$mode" != 600 ]; then
  echo "history file has mode $mode, not 600"
  fail=1
fi

# A new session finds the old lines: Up, Up recalls "echo hello". Then a
# line is mended with the Left arrow, and Ctrl-R finds "echo hello" again by
# a part of it.
start
t send-keys -t test Up Up Enter
wait_for "hello" 1
wait_for "ResultSet>" 1
t send-keys -t test "echo wrld" Left Left Left "o" Enter
wait_for "world" 1
wait_for "ResultSet>" 1
t send-keys -t test C-r "hel"
t send-keys -t test Enter
wait_for "hello" 2
wait_for "ResultSet>" 1
t send-keys -t test "x" Enter
wait_for "[exit 0]" 1
if [ "$(count "ResultSet>echo hello")" -ne 2 ] ||
   [ "$(count "ResultSet>echo world")" -ne 1 ] ||
   [ "$(count "ResultSet>x")" -ne 1 ]; then
  echo "second session: a recalled or mended line is not shown after the prompt:"
  screen
  fail=1
fi

# Two sessions side by side both keep their lines: each line is appended
# to the file, not the whole history written over it.
rm -f "$history"
start
t new-session -d -s other -x 100 -y 30 \
  "cd '$scratch' && HOME='$scratch' TERM=xterm '$prog'; sleep 60"
# Waits (up to 10 s) until the history file has a line $1.
wait_for_line() {
  i=0
  while ! grep -q -x -F -e "$1" "$history" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "timed out waiting for '$1' in the history file:"
      cat "$history"
      exit 1
    fi
    sleep 0.1
  done
}
i=0
until t capture-pane -p -t other | grep -q -F "ResultSet>"; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "the second session shows no prompt"; exit 1; }
  sleep 0.1
done
t send-keys -t test "echo one" Enter
wait_for_line 'echo\040one'
t send-keys -t other "echo two" Enter
wait_for_line 'echo\040two'
t send-keys -t test "echo three" Enter
wait_for_line 'echo\040three'
t send-keys -t test "x" Enter
wait_for "[exit 0]" 1
t send-keys -t other "x" Enter
i=0
while [ "$(grep -c -x x "$history")" -lt 2 ]; do
  i=$((i + 1))
  [ $i -gt 100 ] && break
  sleep 0.1
done
t kill-session -t other
if [ "$(cat "$history")" != "$(printf '%s\n' _HiStOrY_V2_ 'echo\040one' \
     'echo\040two' 'echo\040three' x x)" ]; then
  echo "two sessions side by side: the history file lacks lines:"
  cat "$history"
  fail=1
fi

# A file the line editor cannot load is left as it is, with a warning.
i=0
while [ $i -lt 40 ]; do
  echo "line $i of something else"
  i=$((i + 1))
done > "$history"
cp "$history" "$scratch/before"
start
t send-keys -t test "echo kept" Enter
wait_for "kept" 1
t send-keys -t test "x" Enter
wait_for "[exit 0]" 1
if ! cmp -s "$history" "$scratch/before" ||
   ! screen | grep -q -F "Warning: cannot read the history file"; then
  echo "a file that is no history file was changed or not warned about:"
  screen
  fail=1
fi

# With --echo a typed line is not written again: the terminal shows it.
start --echo
t send-keys -t test "echo typed" Enter
wait_for "typed" 1
wait_for "ResultSet>" 1
t send-keys -t test "x" Enter
wait_for "[exit 0]" 1
if [ "$(count "ResultSet>echo typed")" -ne 1 ] ||
   [ "$(count "echo typed")" -ne 0 ]; then
  echo "--echo at a terminal: the typed line is not shown once after its prompt:"
  screen
  fail=1
fi

# Ctrl-C at the prompt drops the line typed so far and shows a new prompt.
start
t send-keys -t test "echo dropped"
wait_for "ResultSet>echo dropped" 1
t send-keys -t test C-c
wait_for "ResultSet>" 1
run "ResultSet>" "echo after"
if [ "$(count "dropped")" -ne 0 ] || [ "$(count "after")" -ne 1 ]; then
  echo "Ctrl-C at the prompt did not drop the typed line:"
  screen
  fail=1
fi

# Ctrl-C while readpgn reads a pipe: the games it read are dropped. The
# writer feeds games until the program has been interrupted, then the rest,
# so the interruption comes in the middle of the command.
chain_pgn Old 3 > "$scratch/old.pgn"
chain_pgn New 3000 > "$scratch/new.pgn"
mkfifo "$scratch/pipe.pgn"
run "ResultSet>" "readpgn old.pgn"
run "ResultSet>" "results >before.txt"
(
  touch "$scratch/opened"
  cat "$scratch/new.pgn"
  while [ ! -e "$scratch/interrupted" ]; do sleep 0.1; done
  cat "$scratch/new.pgn"
) > "$scratch/pipe.pgn" 2>/dev/null &
writer=$!
t send-keys -t test "readpgn pipe.pgn" Enter
i=0
while [ ! -e "$scratch/opened" ] && [ $i -lt 300 ]; do
  i=$((i + 1))
  sleep 0.1
done
sleep 1.1  # one second after the Ctrl-C before: that one would end the program
t send-keys -t test C-c
touch "$scratch/interrupted"
wait_for "Error: interrupted" 1
wait_for "ResultSet>" 1
wait $writer
run "ResultSet>" "results >after.txt"
if ! cmp -s "$scratch/before.txt" "$scratch/after.txt"; then
  echo "an interrupted readpgn kept games:"
  diff "$scratch/before.txt" "$scratch/after.txt" | head -5
  fail=1
fi

# Two Ctrl-C within a second end the program by SIGINT (status 130), which
# the shell shows after the prompt. Each one that came alone shows a new
# prompt: the next is sent at once.
ended() { screen | grep -q -F "[exit 130]"; }
prompts=$(count "ResultSet>")
tries=0
while ! ended && [ $tries -lt 5 ]; do
  tries=$((tries + 1))
  t send-keys -t test C-c
  i=0
  while [ "$(count "ResultSet>")" -le "$prompts" ] && ! ended &&
        [ $i -lt 300 ]; do
    i=$((i + 1))
    sleep 0.02
  done
  prompts=$(count "ResultSet>")
done
if ! ended; then
  echo "two quick Ctrl-C did not end the program by SIGINT:"
  screen
  fail=1
fi

# Ctrl-C during mm (a long chain of players converges slowly): the ratings
# stay as they were.
chain_pgn Player 30000 > "$scratch/chain.pgn"
start
run "ResultSet>" "readpgn chain.pgn"
t send-keys -t test "elo" Enter
wait_for "ResultSet-EloRating>" 1
run "ResultSet-EloRating>" "ratings >before.txt"
t send-keys -t test "mm" Enter
wait_for_start "Iteration 100:"
t send-keys -t test C-c
wait_for "Error: interrupted" 1
wait_for "ResultSet-EloRating>" 1
run "ResultSet-EloRating>" "ratings >after.txt"
# Players of equal ratings are listed in an order that the list before
# decides: the lists are compared by player.
by_player() { awk '{ $1 = ""; print }' "$scratch/$1" | sort; }
if [ "$(by_player before.txt)" != "$(by_player after.txt)" ] ||
   [ "$(wc -l < "$scratch/after.txt")" -ne 30001 ]; then
  echo "an interrupted mm changed the ratings; the screen:"
  screen
  fail=1
fi

# Ctrl-C during bootstrap (many quick resamples): the intervals stay as
# they were.
# Mixed results, so that mm converges in a few lines of progress.
awk 'BEGIN { split("1-0 1/2-1/2 0-1", r, " "); for (i = 0; i < 399; i++)
  printf "[White \"P %d\"]\n[Black \"P %d\"]\n[Result \"%s\"]\n\n%s\n\n",
    i % 200, (i + 1) % 200, r[i % 3 + 1], r[i % 3 + 1] }' > "$scratch/short.pgn"
start
run "ResultSet>" "readpgn short.pgn"
t send-keys -t test "elo" Enter
wait_for "ResultSet-EloRating>" 1
run "ResultSet-EloRating>" "mm"
run "ResultSet-EloRating>" "ratings >before.txt"
t send-keys -t test "bootstrap 100000" Enter
wait_for_start "[0-9]* left"
t send-keys -t test C-c
wait_for "Error: interrupted" 1
wait_for "ResultSet-EloRating>" 1
run "ResultSet-EloRating>" "ratings >after.txt"
if ! cmp -s "$scratch/before.txt" "$scratch/after.txt" ||
   [ "$(wc -l < "$scratch/after.txt")" -ne 201 ]; then
  echo "an interrupted bootstrap changed the intervals; the screen:"
  screen
  fail=1
fi
exit $fail
