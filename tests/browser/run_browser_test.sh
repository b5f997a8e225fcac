#!/bin/sh
# Browser test of the HTML report: run_browser_test.sh WRITER OUTDIR
# WRITER (write_report_fixture) writes the fixture reports into OUTDIR;
# check_report.py loads them in headless Chromium and checks the DOM and a
# screenshot. Exits 77 (reported as skipped) without chromium or python3.
set -u
for tool in chromium python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: apt-get install chromium python3)"
    exit 77
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$2" && mkdir -p "$2" || exit 1
"$1" "$2" || exit 1
exec python3 "$here/check_report.py" \
  --name '<b>"Engine" & co</b>' \
  --name "Evil </script><script>document.body.setAttribute('data-error','injected')</script>" \
  --name 'José Raúl' \
  --screenshot "$2/odd_names.png" "$2/odd_names.html" "$2/long.html"
