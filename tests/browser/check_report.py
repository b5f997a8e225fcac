#!/usr/bin/env python3
"""Checks HTML reports in headless Chromium.

    check_report.py [--name NAME]... [--rows N] [--groups N] [--heat N]
                    [--headline TEXT] [--min-games N --left-out N]
                    [--h2h-csv CSV] [--screenshot PNG] PAGE...

Each PAGE is loaded without a fragment and with fragments that sort,
filter and page the table (the same code a click runs). Its DOM, as the
browser built it, must have: the page of table rows (at most 1,000) that
the fragment asks for, in its order, of all the players of the page's
data; one chart per group of at least two players (the largest first, at
most 8), each with one mark per player of the first 100 of its group that
has a finite rating and every one of their names on its axis, the
table's group cells in the colour of their group's chart; every name as
the text of its cell, never as markup; no script error (body has
data-ok and no data-error). While the page loads, the browser's log of its
network activity must show no request of the page for anything but a file
and no byte sent on any socket.

Each --name must be one of the players' names exactly. --rows, --groups
and --heat give what each page must hold when its data is known
beforehand (written by the program from known games): players in the
list, separate groups marked (1: none marked), players in the heat map of
the likelihood of superiority (0: a note in its place). --headline is the
text of the page's head line. --min-games: every player shown has at least
that many games, and the page says that --left-out players are left out.
--h2h-csv is the CSV of the headtohead command for one player of the first
page: the page opened at that player (#player=I, the code a click on his
row runs) must show the same rows. --screenshot saves a picture of the
first page, which must not be blank.
"""
import argparse
import csv
import html.parser
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CHART_PLAYERS = 100
MAX_CHARTS = 8
PAGE_ROWS = 1000
# The disable flags leave some of the browser's own services (sign-in,
# updates, network time) looking up their hosts; the resolver rule makes
# every host name fail inside the browser, so nothing leaves the machine.
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--disable-extensions", "--mute-audio",
         "--host-resolver-rules=MAP * ~NOTFOUND"]


def chromium(arguments):
    """Runs a fresh headless Chromium (its own empty profile) and returns
    what it wrote on standard output."""
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    try:
        command = [shutil.which("chromium")] + FLAGS + [
            "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            command.append("--no-sandbox")  # the sandbox refuses root
        done = subprocess.run(command + arguments, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)
        if done.returncode != 0:
            sys.exit("chromium failed:\n" + done.stderr.decode(errors="replace"))
        return done.stdout.decode("utf-8")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Dom(html.parser.HTMLParser):
    """What the checks need from a DOM dump."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.body = None
        self.scripts = 0
        self.marks = 0
        self.rows = []          # (data-i, hidden) of the table's rows
        self.names = []         # text of each row's name cell
        self.markup_in_names = []
        self.in_ratings = self.in_name = False
        self.ids = set()
        self.in_los = False
        self.los_rows = 0       # body rows of the heat map
        self.group_cells = []   # text of the list's group cells
        self.group_colours = []  # colour class of each of those cells
        self.chart_colours = {}  # colour classes of each group's marks
        self.in_group = False
        self.charts = []        # (data-group, marks, label texts) of each chart
        self.in_label = False
        self.texts = {}         # text of the elements with these ids
        self.in_id = None
        self.h2h_rows = []      # cell texts of the head-to-head table's rows
        self.in_h2h = False
        self.h2h_cell = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "body":
            self.body = attrs
        elif tag == "script":
            self.scripts += 1
        if attrs.get("id") in ("headline", "left-out", "rows-shown", "h2h-title"):
            self.in_id = attrs["id"]
            self.texts[self.in_id] = ""
        if tag == "svg" and attrs.get("class") == "chart":
            self.charts.append((int(attrs["data-group"]), 0, []))
        elif tag == "text" and attrs.get("class") == "label":
            self.in_label = True
            self.charts[-1][2].append("")
        elif tag == "g" and (attrs.get("class") or "").split()[:1] == ["mark"]:
            self.marks += 1
            group, marks, labels = self.charts[-1]
            self.chart_colours.setdefault(group, set()).update(
                attrs["class"].split()[1:])
            self.charts[-1] = (group, marks + 1, labels)
        elif tag == "table":
            self.in_ratings = attrs.get("id") == "ratings"
            self.in_los = attrs.get("id") == "los"
            self.in_h2h = attrs.get("id") == "h2h-table"
        elif self.in_h2h and tag == "tr":
            self.h2h_rows.append([])
        elif self.in_h2h and tag == "td":
            self.h2h_cell = ""
        elif self.in_los and tag == "th" and attrs.get("class") == "name":
            self.los_rows += 1
        elif self.in_name:
            self.markup_in_names.append(tag)
        elif self.in_ratings and tag == "tr" and "data-i" in attrs:
            self.rows.append((int(attrs["data-i"]), "hidden" in attrs))
        elif self.in_ratings and tag == "td" and attrs.get("class") == "name":
            self.in_name = True
            self.names.append("")
        elif (self.in_ratings and tag == "td" and
              (attrs.get("class") or "").split()[:1] == ["group"]):
            self.in_group = True
            self.group_cells.append("")
            self.group_colours.append(attrs["class"].split()[1:])

    def handle_endtag(self, tag):
        if tag == "td":
            self.in_name = self.in_group = False
            if self.h2h_cell is not None:
                self.h2h_rows[-1].append(self.h2h_cell)
                self.h2h_cell = None
        elif tag == "table":
            self.in_ratings = self.in_los = self.in_h2h = False
        elif tag == "text":
            self.in_label = False
        elif tag in ("p", "span", "h2"):
            self.in_id = None

    def handle_data(self, data):
        if self.in_id:
            self.texts[self.in_id] += data
        if self.in_label:
            group, marks, labels = self.charts[-1]
            labels[-1] += data
        if self.h2h_cell is not None:
            self.h2h_cell += data
        elif self.in_name:
            self.names[-1] += data
        elif self.in_group:
            self.group_cells[-1] += data


def load(page, fragment="", net_log=None):
    """The DOM of the page; net_log names a file for the browser's log of
    its network activity."""
    dom = Dom()
    logging = ["--log-net-log=" + net_log] if net_log else []
    dom.feed(chromium(logging + ["--dump-dom",
                                 "file://" + os.path.abspath(page) + fragment]))
    return dom


def network_faults(net_log):
    """What a browser's network log shows leaving the machine: a request the
    page made for anything but a file, and any byte sent on a socket (a DNS
    query included). The browser's own services make requests whose
    initiator is "not an origin"; they are answered inside the browser."""
    text = open(net_log, encoding="utf-8").read().rstrip()
    try:
        log = json.loads(text)
    except ValueError:  # a log whose writer was cut short
        log = json.loads(text.rstrip(",") + "]}")
    names = {number: name for name, number in
             log["constants"]["logEventTypes"].items()}
    faults = []
    for event in log["events"]:
        name, params = names.get(event["type"], ""), event.get("params") or {}
        url = params.get("url")
        if (name == "URL_REQUEST_START_JOB" and url is not None
                and not url.startswith("file:")
                and params.get("initiator") != "not an origin"):
            faults.append("the page requested " + url)
        elif name.endswith("_BYTES_SENT") or name.endswith("_PACKET_SENT"):
            faults.append("%s (%s bytes)" % (name, params.get("byte_count", "?")))
    return faults


def shown(name):
    """A name as the page shows it: control characters as their symbols."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else
                   "\u2421" if c == "\x7f" else c for c in name)


def short_label(name):
    """A name as the chart's axis shows it: at most 24 characters."""
    return name if len(name) <= 24 else name[:23] + "\u2026"


def expected_charts(players):
    """(group, marks, labels) of each chart the page must draw."""
    members = {}
    for i, p in enumerate(players):
        members.setdefault(p["group"], []).append(i)
    largest = sorted((-len(rows), group) for group, rows in members.items()
                     if len(rows) >= 2)[:MAX_CHARTS]
    charts = []
    for _, group in largest:
        first = members[group][:CHART_PLAYERS]
        charts.append((group, sum(players[i]["elo"] is not None for i in first),
                       [shown(short_label(players[i]["name"])) for i in first]))
    return charts


def check_expected(page, dom, players, expected, failures):
    """The page's contents known beforehand: rows, groups, heat map, head
    line, players left out."""
    fail = lambda message: failures.append(page + ": " + message)
    if expected.rows is not None and len(players) != expected.rows:
        fail("%d players in the data, expected %d" % (len(players), expected.rows))
    if expected.groups is not None:
        groups = sorted(set(dom.group_cells))
        wanted = [str(g) for g in range(1, expected.groups + 1)]
        rows = min(len(players), PAGE_ROWS)
        if expected.groups > 1 and (groups != wanted or "groups" not in dom.ids
                                    or len(dom.group_cells) != rows):
            fail("groups %r (note shown: %s), expected %r in every row"
                 % (groups, "groups" in dom.ids, wanted))
        if expected.groups <= 1 and (dom.group_cells or "groups" in dom.ids):
            fail("groups marked on connected games: %r" % groups)
    if expected.heat is not None:
        if dom.los_rows != expected.heat:
            fail("heat map of %d players, expected %d" % (dom.los_rows, expected.heat))
        if expected.heat == 0 and "los-note" not in dom.ids:
            fail("no note in place of the heat map")
    if expected.headline is not None and dom.texts.get("headline") != expected.headline:
        fail("head line %r, expected %r" % (dom.texts.get("headline"), expected.headline))
    if expected.min_games is not None:
        few = [p["name"] for p in players if p["games"] < expected.min_games]
        if few:
            fail("players with fewer than %d games shown: %r" % (expected.min_games, few))
        note = dom.texts.get("left-out", "")
        if not note.startswith("%d player" % expected.left_out):
            fail("note on the players left out %r, expected %d of them"
                 % (note, expected.left_out))


def number_of(cell):
    """A cell's number (a percentage without its sign); None for n/a."""
    return None if cell in ("n/a", "nan", "nan%") else float(cell.rstrip("%"))


def check_head_to_head(page, players, csv_path, failures):
    """The rows the page shows for a player, opened as a click opens them,
    against the headtohead command's CSV for him."""
    with open(csv_path, encoding="utf-8", newline="") as handle:
        records = list(csv.DictReader(handle))
    if not records:
        failures.append(csv_path + ": no head-to-head rows")
        return
    name = records[0]["player_name"]
    index = [p["name"] for p in players].index(name)
    where = "%s#player=%d" % (page, index)
    dom = load(page, "#player=%d" % index)
    fail = lambda message: failures.append(where + ": " + message)
    rows = [row for row in dom.h2h_rows if row]
    if len(rows) != len(records):
        fail("%d head-to-head rows, expected %d" % (len(rows), len(records)))
        return
    if dom.texts.get("h2h-title", "").find(shown(name)) < 0:
        fail("head-to-head table titled %r" % dom.texts.get("h2h-title"))
    for row, record in zip(rows, records):
        wanted = [shown(record["opponent_name"]), record["games"], record["wins"],
                  record["losses"], record["draws"]]
        if row[:5] != wanted:
            fail("row %r, expected %r" % (row[:5], wanted))
        for cell, key, scale in ((row[5], "score", 100), (row[6], "diff", 1),
                                 (row[7], "sd", 1), (row[8], "los", 100)):
            value = None if record[key] == "" else scale * float(record[key])
            got = number_of(cell)
            if (got is None) != (value is None) or (
                    got is not None and abs(got - value) > 0.005 + 1e-9):
                fail("%s of %s: %r, expected %r" % (key, wanted[0], cell, value))


def check_page(page, failures, expected):
    text = open(page, encoding="utf-8").read()
    match = re.search(r'<script type="application/json" id="report-data">(.*?)</script>',
                      text, re.S)
    data = json.loads(match.group(1))
    players = [dict(zip(data["columns"], row)) for row in data["players"]]
    n = len(players)
    charts = expected_charts(players)
    name_key = lambda i: (players[i]["name"].lower(), players[i]["name"])

    def number_key(key, sign):  # missing numbers last, ties in rank order
        return lambda i: (players[i][key] is None, sign * (players[i][key] or 0), i)
    cases = [
        ("", list(range(n)), None, 1),
        ("#sort=name", sorted(range(n), key=name_key), None, 1),
        ("#sort=elo&dir=asc", sorted(range(n), key=number_key("elo", 1)), None, 1),
        ("#sort=games", sorted(range(n), key=number_key("games", -1)), None, 1),
        ("#sort=rank&dir=desc&filter=a", list(range(n - 1, -1, -1)), "a", 1),
        ("#sort=name&page=2", sorted(range(n), key=name_key), None, 2),
    ]
    for fragment, order, needle, page_number in cases:
        where = page + fragment
        fail = lambda message: failures.append(where + ": " + message)
        if fragment == "":  # the plain load also logs the network
            handle, net_log = tempfile.mkstemp(prefix="chromium-net-", suffix=".json")
            os.close(handle)
            try:
                dom = load(page, fragment, net_log)
                for fault in network_faults(net_log):
                    fail("network: " + fault)
            finally:
                os.remove(net_log)
        else:
            dom = load(page, fragment)
        if dom.body is None or "data-ok" not in dom.body or "data-error" in dom.body:
            fail("script did not run cleanly: body %r" % dom.body)
        if dom.scripts != 2:
            fail("%d script elements, not the page's own 2" % dom.scripts)
        visible = [i for i in order
                   if needle is None or needle in players[i]["name"].lower()]
        if needle is not None and n > 0 and not visible:
            fail("filter %r hides every player" % needle)
        pages = max(1, -(-len(visible) // PAGE_ROWS))
        page_number = min(page_number, pages)
        first = (page_number - 1) * PAGE_ROWS
        rows = visible[first:first + PAGE_ROWS]
        if [i for i, _ in dom.rows] != rows:
            fail("rows in order %r, expected %r" % ([i for i, _ in dom.rows][:50], rows[:50]))
        shown_rows = "no player" if not visible else "players %d\u2013%d of %d" % (
            first + 1, first + len(rows), len(visible)) + (
            " (page %d of %d)" % (page_number, pages) if pages > 1 else "")
        if dom.texts.get("rows-shown") != shown_rows:
            fail("rows shown %r, expected %r" % (dom.texts.get("rows-shown"), shown_rows))
        if dom.charts != charts:
            fail("charts %r, expected %r" % ([c[:2] for c in dom.charts],
                                             [c[:2] for c in charts]))
        for text, colour in zip(dom.group_cells, dom.group_colours):
            marks = dom.chart_colours.get(int(text) if text else None)
            if marks is not None and marks != set(colour):
                fail("group %s coloured %r in the table, %r on its chart"
                     % (text, colour, sorted(marks)))
        if dom.markup_in_names:
            fail("markup inside name cells: %r" % dom.markup_in_names)
        expected_names = [shown(players[i]["name"]) for i, _ in dom.rows]
        if dom.names != expected_names:
            fail("names %r, expected %r" % (dom.names[:50], expected_names[:50]))
        if fragment == "":
            check_expected(page, dom, players, expected, failures)
    if expected.h2h_csv:
        check_head_to_head(page, players, expected.h2h_csv, failures)
    return [p["name"] for p in players]


def png_pixels(path):
    """Width, height and rows of pixels (bytes) of an 8-bit RGB(A) or grey PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    if depth != 8 or colour not in (0, 2, 4, 6):
        raise ValueError("unexpected PNG format %d/%d" % (depth, colour))
    bpp = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw, stride, rows = zlib.decompress(idat), width * bpp, []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else
                                      b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, bpp, rows


def check_screenshot(page, path, failures):
    if os.path.exists(path):
        os.remove(path)
    chromium(["--screenshot=" + os.path.abspath(path), "--window-size=1280,1600",
              "--hide-scrollbars", "file://" + os.path.abspath(page)])
    width, height, bpp, rows = png_pixels(path)
    # Not blank: many colours, and more than 1% of the pixels (every 4th of
    # every 4th row) differ from the background, the most common colour.
    counts = {}
    for line in rows[::4]:
        for x in range(0, len(line), bpp * 4):
            pixel = line[x:x + bpp]
            counts[pixel] = counts.get(pixel, 0) + 1
    drawn = 1 - max(counts.values()) / sum(counts.values())
    if len(counts) < 8 or drawn < 0.01:
        failures.append("%s: screenshot is blank (%d colours, %.2f%% drawn)"
                        % (path, len(counts), 100 * drawn))
    print("screenshot %s: %dx%d, %d colours, %.1f%% drawn"
          % (path, width, height, len(counts), 100 * drawn))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", action="append", default=[])
    parser.add_argument("--rows", type=int)
    parser.add_argument("--groups", type=int)
    parser.add_argument("--heat", type=int)
    parser.add_argument("--headline")
    parser.add_argument("--min-games", type=int)
    parser.add_argument("--left-out", type=int, default=0)
    parser.add_argument("--h2h-csv")
    parser.add_argument("--screenshot")
    parser.add_argument("pages", nargs="+")
    options = parser.parse_args()
    failures, names = [], []
    for page in options.pages:
        names += check_page(page, failures, options)
        print("checked %s" % page)
    for name in options.name:
        if name not in names:
            failures.append("no player is named %r" % name)
    if options.screenshot:
        check_screenshot(options.pages[0], options.screenshot, failures)
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
