#!/bin/sh
# Browser test of the HTML report: run_browser_test.sh WRITER ELORATE OUTDIR
# ELORATE writes the reports of the bundled example and of generated games
# (names to escape, two separate groups) with its report command; WRITER
# (write_report_fixture) writes the fixture reports. check_report.py loads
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

# Rates the games of a PGN file (mm 1 1) and writes their report: rate PGN HTML
rate() {
  printf 'readpgn %s\nelo\nmm 1 1\nreport %s\nx\nx\n' "$1" "$2" |
    "$ELORATE" >>"$out/elorate.log" 2>&1 && [ -s "$2" ] ||
    { echo "elorate did not write $2:"; cat "$out/elorate.log"; exit 1; }
}
ELORATE=$2
python3 "$here/write_groups_pgn.py" "$out/groups.pgn" || exit 1
rate "$examples/round_robin.pgn" "$out/round_robin.html"
rate "$out/groups.pgn" "$out/groups.html"
"$1" "$out" || exit 1

status=0
python3 "$here/check_report.py" --rows 10 --groups 1 --heat 10 \
  --screenshot "$out/round_robin.png" "$out/round_robin.html" || status=1
python3 "$here/check_report.py" --rows 6 --groups 2 --heat 6 \
  --name '<b>"Engine" & co</b>' \
  --name "Evil </script><script>throw 1</script>" \
  --name 'José Raúl' "$out/groups.html" || status=1
python3 "$here/check_report.py" \
  --name '<b>"Engine" & co</b>' \
  --name "Evil </script><script>document.body.setAttribute('data-error','injected')</script>" \
  --name 'José Raúl' \
  --screenshot "$out/odd_names.png" "$out/odd_names.html" "$out/long.html" || status=1
exit $status
