# Observed results against the model's predictions, by rating difference.
#   gnuplot -c plotres.gp TABLE PNG [TITLE]
# TABLE is what the rating interface's "plotres" wrote (one line per interval
# of rating difference White - Black, on the model's scale).
# Top: White's observed score with its confidence band, and the score the
# model expects. Bottom: the observed frequencies of White wins, draws and
# Black wins with their confidence bars, and the model's probabilities.
if (ARGC < 2) { print "usage: gnuplot -c plotres.gp TABLE PNG [TITLE]"; exit status 2 }
table = ARG1
title = (ARGC >= 3) ? ARG3 : "Model check by rating difference"

# The table's bands are z * sqrt(f (1 - f) / n) for each outcome frequency f.
# z is read back from whichever outcome has a band; the score's band uses
# the same z with the score's own standard deviation. When every game of an
# interval had the same result, the score has no spread and z is not needed.
sd(f, n) = sqrt(f * (1 - f) / n)
z(n, L, D, W, Wlo) = (W > 0 && W < 1) ? (W - Wlo) / sd(W, n) : \
                     (L > 0 && L < 1) ? (L - column(12)) / sd(L, n) : 0
score_band(n, L, D, W) = z(n, L, D, W, column(14)) * \
                         sqrt(abs(W + D / 4 - (W + D / 2) ** 2) / n)
band(lo_or_hi) = column(6) + lo_or_hi * score_band(column(2), column(3), column(4), column(5))

set terminal pngcairo noenhanced size 900,900 font ",10"
set output ARG2
set multiplot layout 2,1 title title font ",13"
set grid
set key left top
set xlabel "rating difference White - Black (model scale, White's advantage not included)"
set ylabel "White's score"
set yrange [0:1]
plot table using 1:(band(-1)):(band(1)) with filledcurves lc rgb "#c6dbef" title "observed: confidence band", \
     table using 1:6 with linespoints pt 7 ps 0.8 lc rgb "#08519c" title "observed score", \
     table using 1:10 with lines lw 2 lc rgb "#e6550d" title "model's expected score", \
     table using 1:11 with lines dt 2 lc rgb "#636363" title "logistic expectation without draws"

set ylabel "frequency"
set key center top
plot table using 1:5:14:17 with yerrorbars pt 7 ps 0.6 lc rgb "#31a354" title "White wins (observed)", \
     table using 1:9 with lines lw 2 lc rgb "#31a354" notitle, \
     table using 1:4:13:16 with yerrorbars pt 5 ps 0.6 lc rgb "#756bb1" title "draws (observed)", \
     table using 1:8 with lines lw 2 lc rgb "#756bb1" notitle, \
     table using 1:3:12:15 with yerrorbars pt 9 ps 0.7 lc rgb "#de2d26" title "Black wins (observed)", \
     table using 1:7 with lines lw 2 lc rgb "#de2d26" title "lines: the model's probabilities"
unset multiplot
