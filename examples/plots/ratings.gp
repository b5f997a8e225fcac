# The rating list with each player's confidence interval.
#   gnuplot -c ratings.gp TABLE PNG [TITLE [PLAYERS]]
# TABLE is what the rating interface's "ratings" wrote (its text table).
# The first PLAYERS lines (default 50) are drawn top down in the table's
# order: each rating as a point, its interval as a bar.
# The text table is read rather than a CSV list: gnuplot (5.4) splits a
# quoted CSV field at the right commas, but strcol() gives its text only up
# to the first comma or doubled quote inside, so "Smith, Anna" would be
# labelled "Smith". The text table needs no quoting.
if (ARGC < 2) { print "usage: gnuplot -c ratings.gp TABLE PNG [TITLE [PLAYERS]]"; exit status 2 }
table = ARG1
title = (ARGC >= 3 && strlen(ARG3) > 0) ? ARG3 : "Ratings with their confidence intervals"
limit = (ARGC >= 4) ? int(ARG4) : 50

# Read the table's header and count its lines: every line is one field here.
set datafile separator "\t"
stats table every ::0::0 using (header = strcol(1), 0) nooutput
stats table every ::1 using (0) nooutput
players = (STATS_records < limit) ? STATS_records : limit
if (STATS_records > players) title = title . sprintf(" (the first %d of %d)", players, STATS_records)

# Text table: the rank is the line's first word (its leading blanks are
# not part of the field read). The name column follows the blank after it,
# as wide as the header's "Name" field, which ends where the right-aligned
# "Elo" heading begins (" " + 7 characters). The numbers after the name are
# separated by blanks, so they are read as words from there.
name_width = strstrt(header, "Elo") - 11
rtrim(s) = (strlen(s) > 0 && s[strlen(s):strlen(s)] eq " ") ? rtrim(s[1:strlen(s) - 1]) : s
after_rank(line) = substr(line, strstrt(line, " ") + 1, strlen(line))
text_name(line) = rtrim(substr(after_rank(line), 1, name_width))
text_number(line, k) = real(word(substr(after_rank(line), name_width + 1, strlen(line)), k))

elo(line) = text_number(line, 1)
plus(line) = text_number(line, 3)
minus(line) = text_number(line, 4)

set terminal pngcairo noenhanced size 900, (140 + 18 * players) font ",10"
set output ARG2
set title title font ",13"
set grid xtics
set key bottom right
set xlabel "Elo (bars: confidence interval)"
set yrange [players + 0.5:0.5]
set ytics scale 0 font ",9"
set offsets graph 0.05, graph 0.05, 0, 0
plot table every ::1::players using (elo(strcol(1))):($0 + 1):(elo(strcol(1)) - minus(strcol(1))):(elo(strcol(1)) + plus(strcol(1))):ytic(text_name(strcol(1))) \
     with xerrorbars pt 7 ps 0.8 lc rgb "#08519c" notitle
