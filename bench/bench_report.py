#!/usr/bin/env python3
"""The HTML report on large lists: its size, the time to write it and the
time headless Chromium takes to load it.

    bench_report.py ELORATE [--players N]... [--out DIR] [--runs N]
                    [--screenshot PNG]

For each N (default 2,049 and 100,000) it generates the games of an
archive-like list of N players (see ArchiveGames), rates them with ELORATE
(readpgn, elo, mm 1 1) and writes the report at mingames 0 and at mingames
20. Each page is then loaded RUNS times (default 3) in a fresh headless
Chromium: the load time is the median of the time from the start of the
navigation to the end of the page's script (performance.now(), which the
page records in data-ready-ms), and of the wall time of a browser run that
loads and paints the page (a screenshot) less that of an empty page. Nothing is asserted; the goal is a load
within 5 seconds at 100,000 players. --screenshot saves a picture of the
first list's report at mingames 20. SOURCE_DATE_EPOCH fixes the day of the
pages, so that a run writes the same pages again.
"""
import argparse
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SYLLABLES = ["ar", "bel", "cor", "dra", "el", "fin", "gor", "hal", "ix", "jun",
             "kor", "lum", "mar", "nox", "or", "pyr", "quin", "ros", "sil",
             "tor", "ul", "vex", "wen", "xan", "yor", "zel"]


def engine_names(count, rng):
    """Distinct names of engines and their versions: "Korvex 3.12"."""
    names, seen = [], set()
    while len(names) < count:
        word = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3)))
        name = "%s %d.%d" % (word.capitalize(), rng.randint(0, 19), rng.randint(0, 99))
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def result(white, black, rng):
    """A game's result by the model: White's advantage 30, draw Elo 250."""
    delta = white - black + 30
    win = 1 / (1 + 10 ** ((-delta + 250) / 400))
    loss = 1 / (1 + 10 ** ((delta + 250) / 400))
    u = rng.random()
    return "1-0" if u < win else "0-1" if u < win + loss else "1/2-1/2"


def archive_games(players, seed=1):
    """Games like those of an archive of engine tournaments: events of 4 to
    12 players, of similar strength (within 30 places of each other) or,
    in every other event, any, each pair meeting once with each
    colour, about 28 games per player as in the archive of TCEC games
    (every player in at least one event, half of them in one only); one
    player in 40 plays only in groups of 6 that never meet the others."""
    rng = random.Random(seed)
    names = engine_names(players, rng)
    strength = [3500 - 1800 * (i / players) ** 0.8 + rng.gauss(0, 40)
                for i in range(players)]
    apart = players // 40
    main = players - apart
    games = []

    def event(members, rounds):
        for _ in range(rounds):
            for a in members:
                for b in members:
                    if a != b:
                        games.append((a, b, result(strength[a], strength[b], rng)))
    for start in range(0, main, 8):  # every player in one event
        event(list(range(start, min(main, start + 8))), 1)
    for k in range(main // 8):
        size = rng.randint(4, 12)
        if k % 2:  # an open event: anyone may enter
            event(rng.sample(range(main), size), 1)
            continue
        centre = rng.randrange(main)
        window = range(max(0, centre - 30), min(main, centre + 30))
        event(rng.sample(list(window), min(size, len(window))), 1)
    for start in range(main, players, 6):  # small separate groups
        members = list(range(start, min(players, start + 6)))
        if len(members) >= 2:
            event(members, 2)
    rng.shuffle(games)
    return names, games


def write_pgn(path, names, games):
    with open(path, "w", encoding="utf-8") as out:
        for white, black, score in games:
            out.write('[White "%s"]\n[Black "%s"]\n[Result "%s"]\n\n%s\n\n'
                      % (names[white], names[black], score, score))


def chromium(arguments):
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    try:
        command = [shutil.which("chromium"), "--headless", "--disable-gpu",
                   "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync",
                   "--disable-extensions", "--host-resolver-rules=MAP * ~NOTFOUND",
                   "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        start = time.monotonic()
        done = subprocess.run(command + arguments, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=300)
        return time.monotonic() - start, done.stdout.decode("utf-8", "replace")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def shot(page, path):
    """The wall time of a browser run that loads, lays out and paints the
    page, saving its picture at path."""
    return chromium(["--screenshot=" + os.path.abspath(path),
                     "--window-size=1280,1400", "--hide-scrollbars",
                     "file://" + os.path.abspath(page)])[0]


def load_times(page, runs, baseline):
    """Median script time (ms) and median wall time of a run that paints
    the page, less the baseline (s)."""
    script, wall = [], []
    for _ in range(runs):
        _, dom = chromium(["--dump-dom", "file://" + os.path.abspath(page)])
        match = re.search(r'data-ready-ms="(\d+)"', dom)
        if not match or "data-error" in dom[:2000]:
            sys.exit("the page's script did not run: " + page)
        script.append(int(match.group(1)))
        wall.append(shot(page, page + ".png") - baseline)
    return statistics.median(script), statistics.median(wall)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("elorate")
    parser.add_argument("--players", type=int, action="append")
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(),
                                                      "elorate-bench-report"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--screenshot")
    options = parser.parse_args()
    if not shutil.which("chromium"):
        print("bench_report skipped: chromium is not installed")
        return
    os.makedirs(options.out, exist_ok=True)
    os.environ.setdefault("SOURCE_DATE_EPOCH", "1767225600")
    empty = os.path.join(options.out, "empty.html")
    with open(empty, "w") as out:
        out.write("<!DOCTYPE html><title>empty</title>")
    baseline = statistics.median(shot(empty, empty + ".png")
                                 for _ in range(options.runs))
    first = True
    for players in options.players or [2049, 100000]:
        names, games = archive_games(players)
        pgn = os.path.join(options.out, "archive-%d.pgn" % players)
        write_pgn(pgn, names, games)
        pages = [os.path.join(options.out, "report-%d-%d.html" % (players, m))
                 for m in (0, 20)]
        script = ("readpgn %s\nelo\nmm 1 1\nreport %s\nmingames 20\n"
                  "title Generated archive of %d players\nreport %s\nx\nx\n"
                  % (pgn, pages[0], players, pages[1]))
        start = time.monotonic()
        subprocess.run([options.elorate, "-q"], input=script.encode(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        rated = time.monotonic() - start
        print("%d players, %d games: rated and both reports written in %.1f s"
              % (players, len(games), rated))
        for minimum, page in zip((0, 20), pages):
            script_ms, wall = load_times(page, options.runs, baseline)
            print("  mingames %2d: %6.2f MB, script done %5d ms after the "
                  "start; painted in %.2f s more than an empty page"
                  % (minimum, os.path.getsize(page) / 1e6, script_ms, wall))
        if first and options.screenshot:
            shutil.copyfile(pages[1] + ".png", options.screenshot)
            print("  screenshot " + options.screenshot)
        first = False


if __name__ == "__main__":
    main()
