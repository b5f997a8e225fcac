#!/usr/bin/env python3
"""Checks HTML reports in headless Chromium.

    check_report.py [--name NAME]... [--rows N] [--groups N] [--heat N]
                    [--screenshot PNG] PAGE...

Each PAGE is loaded without a fragment and with fragments that sort and
filter the table (the same code a click runs). Its DOM, as the browser
built it, must have: one table row per player of the page's data, in the
order the fragment asks for; one chart mark per player shown (the first 100 with a
finite rating);
every name as the text of its cell, never as markup; no script error (body
has data-ok and no data-error). Each --name must be one of the players'
names exactly. --rows, --groups and --heat give what each page must hold
when its data is known beforehand (written by the program from known
games): players in the list, separate groups marked (1: none marked),
players in the heat map of the likelihood of superiority (0: a note in its
place). --screenshot saves a picture of the first page, which must
not be blank.
"""
import argparse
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
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--disable-extensions", "--mute-audio"]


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
        self.in_group = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "body":
            self.body = attrs
        elif tag == "script":
            self.scripts += 1
        elif tag == "g" and (attrs.get("class") or "").split()[:1] == ["mark"]:
            self.marks += 1
        elif tag == "table":
            self.in_ratings = attrs.get("id") == "ratings"
            self.in_los = attrs.get("id") == "los"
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

    def handle_endtag(self, tag):
        if tag == "td":
            self.in_name = self.in_group = False
        elif tag == "table":
            self.in_ratings = self.in_los = False

    def handle_data(self, data):
        if self.in_name:
            self.names[-1] += data
        elif self.in_group:
            self.group_cells[-1] += data


def load(page, fragment=""):
    dom = Dom()
    dom.feed(chromium(["--dump-dom", "file://" + os.path.abspath(page) + fragment]))
    return dom


def shown(name):
    """A name as the page shows it: control characters as their symbols."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else
                   "\u2421" if c == "\x7f" else c for c in name)


def check_expected(page, dom, players, expected, failures):
    """The page's contents known beforehand: rows, groups, heat map."""
    fail = lambda message: failures.append(page + ": " + message)
    if expected.rows is not None and len(players) != expected.rows:
        fail("%d players in the data, expected %d" % (len(players), expected.rows))
    if expected.groups is not None:
        groups = sorted(set(dom.group_cells))
        wanted = [str(g) for g in range(1, expected.groups + 1)]
        if expected.groups > 1 and (groups != wanted or "groups" not in dom.ids
                                    or len(dom.group_cells) != len(players)):
            fail("groups %r (note shown: %s), expected %r in every row"
                 % (groups, "groups" in dom.ids, wanted))
        if expected.groups <= 1 and (dom.group_cells or "groups" in dom.ids):
            fail("groups marked on connected games: %r" % groups)
    if expected.heat is not None:
        if dom.los_rows != expected.heat:
            fail("heat map of %d players, expected %d" % (dom.los_rows, expected.heat))
        if expected.heat == 0 and "los-note" not in dom.ids:
            fail("no note in place of the heat map")


def check_page(page, failures, expected):
    text = open(page, encoding="utf-8").read()
    match = re.search(r'<script type="application/json" id="report-data">(.*?)</script>',
                      text, re.S)
    players = json.loads(match.group(1))["players"]
    n = len(players)
    drawable = sum(p["elo"] is not None for p in players[:CHART_PLAYERS])
    name_key = lambda i: (players[i]["name"].lower(), players[i]["name"])

    def number_key(key, sign):  # missing numbers last, ties in rank order
        return lambda i: (players[i][key] is None, sign * (players[i][key] or 0), i)
    cases = [
        ("", list(range(n)), None),
        ("#sort=name", sorted(range(n), key=name_key), None),
        ("#sort=elo&dir=asc", sorted(range(n), key=number_key("elo", 1)), None),
        ("#sort=games", sorted(range(n), key=number_key("games", -1)), None),
        ("#sort=rank&dir=desc&filter=a", list(range(n - 1, -1, -1)), "a"),
    ]
    for fragment, order, needle in cases:
        where = page + fragment
        dom = load(page, fragment)
        fail = lambda message: failures.append(where + ": " + message)
        if dom.body is None or "data-ok" not in dom.body or "data-error" in dom.body:
            fail("script did not run cleanly: body %r" % dom.body)
        if dom.scripts != 2:
            fail("%d script elements, not the page's own 2" % dom.scripts)
        if [i for i, _ in dom.rows] != order:
            fail("rows in order %r, expected %r" % ([i for i, _ in dom.rows], order))
        if dom.marks != drawable:
            fail("%d chart marks for %d players with a rating" % (dom.marks, drawable))
        if dom.markup_in_names:
            fail("markup inside name cells: %r" % dom.markup_in_names)
        expected_names = [shown(players[i]["name"]) for i, _ in dom.rows]
        if dom.names != expected_names:
            fail("names %r, expected %r" % (dom.names, expected_names))
        if fragment == "":
            check_expected(page, dom, players, expected, failures)
        if needle is not None:
            hidden = [i for i, h in dom.rows if h]
            expected = [i for i in order if needle not in players[i]["name"].lower()]
            if hidden != expected or (n > 0 and len(hidden) == n):
                fail("filter %r hides %r, expected %r" % (needle, hidden, expected))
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
