# Draw rate against the players' level.
#   gnuplot -c plotdraw.gp TABLE PNG [TITLE]
# TABLE is what the rating interface's "plotdraw" wrote: per group of games
# between closely rated players, their mean rating (model scale), the draw
# rate, and the bounds of its confidence interval.
if (ARGC < 2) { print "usage: gnuplot -c plotdraw.gp TABLE PNG [TITLE]"; exit status 2 }
table = ARG1
title = (ARGC >= 3) ? ARG3 : "Draw rate by level"

set terminal pngcairo noenhanced size 900,500 font ",10"
set output ARG2
set title title font ",13"
set grid
set key left top
set xlabel "mean rating of the two players (model scale)"
set ylabel "draw rate"
set yrange [0:*]
plot table using 1:3:4 with filledcurves lc rgb "#dadaeb" title "confidence interval", \
     table using 1:2 with linespoints pt 7 lc rgb "#54278f" title "observed draw rate"
