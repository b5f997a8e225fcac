#!/bin/sh
# Draws the model checks and the rating list of two examples as PNG:
#   make_plots.sh PROGRAM OUTDIR
# round_robin: the bundled examples/round_robin.pgn (360 games);
# league: a larger league generated here by make_league.py (6,960 games),
# where each point of the curves stands for a few hundred games.
# For each example NAME, OUTDIR receives the tables the program wrote
# (NAME-ratings.txt, NAME-plotres.txt, NAME-plotdraw.txt) and their
# pictures (NAME-ratings.png, NAME-plotres.png, NAME-plotdraw.png).
# Fails when the program or gnuplot fails or gnuplot warns (a warning
# usually means a table without usable points).
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
program=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)

# rate NAME PGN PLOTRES PLOTDRAW: fits ratings, advantage and draw Elo, and
# writes the three tables (PLOTRES and PLOTDRAW: the commands' parameters).
rate() {
  "$program" > "$out/$1.log" 2>&1 <<END
readpgn $2
elo
mm 1 1
ratings >$out/$1-ratings.txt
plotres $3 >$out/$1-plotres.txt
plotdraw $4 >$out/$1-plotdraw.txt
x
x
END
  if grep -qi "error" "$out/$1.log"; then
    echo "$program reported an error on $2:" >&2
    cat "$out/$1.log" >&2
    exit 1
  fi
}

# draw SCRIPT TABLE PNG TITLE
draw() {
  gnuplot -c "$here/$1" "$2" "$3" "$4" 2> "$out/gnuplot.err" || {
    cat "$out/gnuplot.err" >&2; exit 1; }
  if [ -s "$out/gnuplot.err" ]; then
    echo "gnuplot warned on $2:" >&2
    cat "$out/gnuplot.err" >&2
    exit 1
  fi
  rm -f "$out/gnuplot.err"
}

plot_example() {
  draw ratings.gp "$out/$1-ratings.txt" "$out/$1-ratings.png" "$2: ratings"
  draw plotres.gp "$out/$1-plotres.txt" "$out/$1-plotres.png" "$2: results by rating difference"
  draw plotdraw.gp "$out/$1-plotdraw.txt" "$out/$1-plotdraw.png" "$2: draw rate by level"
}

# The bundled round robin has 360 games: 9 intervals over (-450, 450) and
# groups of 50 games keep a few dozen games per point.
rate round_robin "$here/../round_robin.pgn" "9 450" "50 100"
plot_example round_robin "Round robin (examples/round_robin.pgn)"

python3 "$here/make_league.py" "$out/league.pgn"
rate league "$out/league.pgn" "21 500" "200 100"
plot_example league "Simulated league (make_league.py)"
rm -f "$out/league.pgn"
