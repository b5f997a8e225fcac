#!/bin/sh
# Browser test of the HTML report: run_browser_test.sh WRITER ELORATE OUTDIR
# ELORATE writes the reports of the bundled example (with approximate and
# exact head-to-head deviations, at mingames 2 with a player left out) and
# of generated games (names to escape, two separate groups) with its report
# command; WRITER (write_report_fixture) writes the fixture reports, a list
# of 100,000 players among them. check_report.py loads
# each in headless Chromium and checks the DOM, and a screenshot of the
# bundled example's report. Exits 77 (reported as skipped) without chromium
# or python3.
set -u
for tool in chromium python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: apt-get install chromium python3)"
    exit 77
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
out=$(cd "$out" && pwd)

# Rates the games of a PGN file (mm 1 1), runs the further commands given
# and writes their report: rate PGN HTML [COMMAND]... The day of the page is
# fixed by SOURCE_DATE_EPOCH.
rate() {
  pgn=$1 html=$2
  shift 2
  { printf 'readpgn %s\nelo\nmm 1 1\n' "$pgn"
    for command in "$@"; do printf '%s\n' "$command"; done
    printf 'report %s\nx\nx\n' "$html"; } |
    SOURCE_DATE_EPOCH=1000000000 "$ELORATE" >>"$out/elorate.log" 2>&1 &&
    [ -s "$html" ] ||
    { echo "elorate did not write $html:"; cat "$out/elorate.log"; exit 1; }
}
ELORATE=$2
version=$("$ELORATE" --version) || exit 1
python3 "$here/write_groups_pgn.py" "$out/groups.pgn" || exit 1
rate "$examples/round_robin.pgn" "$out/round_robin.html" \
  "format csv" "headtohead 3 >$out/h2h_approximate.csv"
rate "$examples/round_robin.pgn" "$out/round_robin_covariance.html" \
  covariance "format csv" "headtohead 7 >$out/h2h_covariance.csv" \
  "title Covariance" "source the bundled round robin"
# A newcomer with one game typed by hand, left out at mingames 2.
rate "$examples/round_robin.pgn" "$out/mingames.html" x "addplayer Newcomer" \
  "addresult 10 0 1" elo "mm 1 1" "mingames 2"
rate "$out/groups.pgn" "$out/groups.html"
"$1" "$out" || exit 1

status=0
python3 "$here/check_report.py" --rows 10 --groups 1 --heat 10 \
  --headline "Source: round_robin.pgn. Written on 2001-09-09 (UTC) by $version. Anchors: none." \
  --h2h-csv "$out/h2h_approximate.csv" \
  --screenshot "$out/round_robin.png" "$out/round_robin.html" || status=1
python3 "$here/check_report.py" --rows 10 --heat 10 \
  --headline "Source: the bundled round robin. Written on 2001-09-09 (UTC) by $version. Anchors: none." \
  --h2h-csv "$out/h2h_covariance.csv" "$out/round_robin_covariance.html" || status=1
python3 "$here/check_report.py" --rows 10 --min-games 2 --left-out 1 \
  --headline "Source: round_robin.pgn, 1 game entered by hand. Written on 2001-09-09 (UTC) by $version. Anchors: none." \
  "$out/mingames.html" || status=1
python3 "$here/check_report.py" --rows 6 --groups 2 --heat 6 \
  --name '<b>"Engine" & co</b>' \
  --name "Evil </script><script>throw 1</script>" \
  --name 'José Raúl' "$out/groups.html" || status=1
python3 "$here/check_report.py" \
  --name '<b>"Engine" & co</b>' \
  --name "Evil </script><script>document.body.setAttribute('data-error','injected')</script>" \
  --name 'José Raúl' \
  --screenshot "$out/odd_names.png" "$out/odd_names.html" \
  "$out/swapped_groups.html" "$out/long.html" || status=1
python3 "$here/check_report.py" --rows 100000 "$out/large.html" || status=1
exit $status
