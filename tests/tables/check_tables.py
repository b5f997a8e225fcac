#!/usr/bin/env python3
"""Reads every table elorate writes as CSV and JSON with Python's csv and
json modules, and checks them against the text tables of the same run.

    check_tables.py PROGRAM WORKDIR

Two data sets: the bundled round robin, and names.pgn, whose player names
hold commas, quotes, a Latin-1 byte and UTF-8. For each, the same script
runs once per format, every table redirected to its own file.
"""
import csv
import io
import json
import os
import re
import subprocess
import sys

PROGRAM, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

HEADERS = {
    "players": "number,name,games,score",
    "results": "game,white,white_name,black,black_name,result",
    "ratings": "rank,name,elo,diff,plus,minus,games,score,opponents,draws,"
               "wins,won,lost,drawn,number,group",
    "details": "rank,player,player_name,elo,opponent,opponent_name,"
               "opponent_elo,games,points,number,group",
    "groups": "group,players,games,anchors,strongest",
    "los": "row,row_name,column,column_name,los",
    "simulate": "rank,player,name,points,epoints,stddev,erank,place,"
                "probability",
    "summary": "player,opponent,games,wins,losses,draws,points,score,pairs,"
               "unpaired,ll,ld,wl_dd,wd,ww,confidence,elo,elo_low,elo_high,"
               "elo_error,elo_pairs,elo_pairs_low,elo_pairs_high,"
               "elo_pairs_error,basis,nelo,nelo_error,los,los_pairs,"
               "draw_ratio,sprt_model,sprt_elo0,sprt_elo1,sprt_alpha,"
               "sprt_beta,llr,llr_lower,llr_upper,llr_percent,sprt_verdict",
}
EXTENSION = {"text": "txt", "csv": "csv", "json": "json"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def as_text(name):
    """A name's bytes as the program writes them: UTF-8 kept, else Latin-1."""
    try:
        return name.decode("utf-8")
    except UnicodeDecodeError:
        return name.decode("latin-1")


def run(folder, pgn, tournament, fmt):
    """Runs the tables in one format; returns standard error."""
    ext = EXTENSION[fmt]
    lines = [b"prompt off", b"readpgn " + pgn.encode(),
             b"format " + fmt.encode()]
    lines += [b"players >players." + ext.encode(),
              b"results >results." + ext.encode(), b"elo",
              b"mm >mm." + ext.encode(),
              b"ratings >ratings." + ext.encode(),
              b"details >details." + ext.encode(),
              b"los >los." + ext.encode(),
              b"groups >groups." + ext.encode(), b"prediction", b"results"]
    lines += [b"addplayer " + name for name in tournament]
    lines += [b"x", b"simulations 500",
              b"simulate 1 >simulate." + ext.encode(), b"x", b"x"]
    lines += [b"match 0", b"sprt 0 5", b"summary >summary." + ext.encode(),
              b"x"]
    os.makedirs(folder, exist_ok=True)
    done = subprocess.run([PROGRAM], input=b"\n".join(lines) + b"\n",
                          cwd=folder, capture_output=True, timeout=120)
    check(done.returncode == 0, f"{folder}: exit status {done.returncode}")
    return done.stderr.decode("latin-1")


def read(folder, table, fmt):
    with open(os.path.join(folder, f"{table}.{EXTENSION[fmt]}"), "rb") as f:
        return f.read()


def parse(folder, table):
    """The CSV and JSON documents of a table, checked against each other;
    returns the CSV records as dictionaries."""
    where = f"{folder} {table}"
    rows = list(csv.reader(io.StringIO(read(folder, table, "csv").decode(),
                                       newline="")))
    header = HEADERS[table].split(",")
    check(rows and rows[0] == header, f"{where}: CSV header {rows[:1]}")
    for row in rows[1:]:
        check(len(row) == len(header), f"{where}: CSV row {row}")
    records = [dict(zip(header, row)) for row in rows[1:]]

    document = json.loads(read(folder, table, "json"))
    check(isinstance(document, list) and len(document) == len(records),
          f"{where}: JSON is not an array of {len(records)} records")
    for record, obj in zip(records, document):
        check(list(obj) == header, f"{where}: JSON keys {list(obj)}")
        for key in header:
            value, cell = obj.get(key), record[key]
            if value is None:
                same = cell == ""
            elif isinstance(value, str):
                same = value == cell
            else:
                same = cell != "" and float(cell) == value
            check(same, f"{where}: {key} is {cell!r} in CSV, {value!r} in JSON")
    return records


def close(a, b, tolerance):
    return abs(float(a) - float(b)) <= tolerance + 1e-9


def check_players(folder, records, text):
    lines = text.splitlines()[1:]
    check(len(records) == len(lines), f"{folder} players: {len(records)} rows")
    for record, line in zip(records, lines):
        tokens = [t.decode("latin-1") for t in line.split()]
        check([record["number"], record["games"], record["score"]] ==
              [tokens[0], tokens[-2], tokens[-1]],
              f"{folder} players: {record} against {line!r}")


def check_results(folder, records, text, names):
    width = max([14] + [len(n) for n in names])
    result = {"1-0": b"1-0", "1/2-1/2": b"1/2", "0-1": b"0-1"}
    lines = text.splitlines()[1:]
    check(len(records) == len(lines), f"{folder} results: {len(records)} rows")
    for record, line in zip(records, lines):
        fields = [line[0:6], line[6:12], line[13:13 + width],
                  line[13 + width:19 + width], line[20 + width:20 + 2 * width],
                  line[20 + 2 * width:]]
        fields = [f.strip() for f in fields]
        expected = [record["game"], record["white"], record["white_name"],
                    record["black"], record["black_name"]]
        check([f.decode() for f in fields[0:2]] + [as_text(fields[2])] +
              [fields[3].decode(), as_text(fields[4])] == expected and
              result.get(record["result"]) == fields[5],
              f"{folder} results: {record} against {line!r}")


def check_ratings(folder, records, text):
    lines = text.splitlines()[1:]
    check(len(records) == len(lines), f"{folder} ratings: {len(records)} rows")
    for record, line in zip(records, lines):
        tokens = line.split()
        tail = [t.decode() for t in tokens[-10:]]
        name = as_text(b" ".join(tokens[1:-10]))
        percent = [float(t.rstrip("%")) for t in (tail[5], tail[7], tail[8])]
        check(record["rank"] == tokens[0].decode() and
              " ".join(record["name"].split()) == name and
              all(close(record[k], tail[i], 0.005)
                  for i, k in enumerate(["elo", "diff", "plus", "minus"])) and
              record["games"] == tail[4] and
              all(close(100 * float(record[k]), p, 0.005)
                  for k, p in zip(["score", "draws", "wins"], percent)) and
              close(record["opponents"], tail[6], 0.005) and
              "-".join([record["won"], record["lost"], record["drawn"]]) ==
              tail[9],
              f"{folder} ratings: {record} against {line!r}")
    # Full precision, not the display's two decimals.
    check(any(len(r["elo"].partition(".")[2]) > 2 for r in records),
          f"{folder} ratings: elo rounded as displayed")


def check_details(folder, records, text):
    record_re = re.compile(rb"(\S+) \(\s*(\S+) :\s*\S+\)")
    pairs = [m.groups() for line in text.splitlines() if line[:4] == b"    "
             for m in [record_re.search(line)] if m]
    check(len(records) == len(pairs), f"{folder} details: {len(records)} rows")
    for record, (games, points) in zip(records, pairs):
        check("%.1f" % float(record["games"]) == games.decode() and
              "%.1f" % float(record["points"]) == points.decode(),
              f"{folder} details: {record} against {games} {points}")


def check_groups(folder, records, text, ratings):
    """The text table against the records, and each group's players, games
    and strongest against the rating list's group column."""
    lines = text.splitlines()
    check(lines[:1] == [b"Group Players    Games Anchors Strongest"],
          f"{folder} groups: heading {lines[:1]}")
    check(len(records) == len(lines) - 1, f"{folder} groups: {len(records)} rows")
    for record, line in zip(records, lines[1:]):
        tokens = line.split(None, 4)
        check([record[k] for k in ("group", "players", "games", "anchors")] ==
              [t.decode() for t in tokens[:4]] and
              record["strongest"] ==
              "; ".join(as_text(n) for n in tokens[4].split(b"; ")),
              f"{folder} groups: {record} against {line!r}")
    for record in records:
        members = [r for r in ratings if r["group"] == record["group"]]
        strongest = sorted(members, key=lambda r: -float(r["elo"]))[:3]
        games = sum(int(r["games"]) for r in members) / 2
        check(int(record["players"]) == len(members) and
              int(record["games"]) == games and
              record["strongest"] == "; ".join(r["name"] for r in strongest),
              f"{folder} groups: {record} against the rating list")


def check_los(folder, records, text, names):
    width = max(len(n) for n in names)
    lines = text.splitlines()[1:]
    cells = []
    for r, line in enumerate(lines):
        values = line[width + 1:]
        for c in range(len(lines)):
            if c != r:
                cells.append(values[3 * c:3 * c + 3].strip().decode())
    check(len(records) == len(lines) * (len(lines) - 1) == len(cells),
          f"{folder} los: {len(records)} rows for {len(lines)} players")
    for record, cell in zip(records, cells):
        check(record["row"] != record["column"] and
              0 <= float(record["los"]) <= 1 and
              str(int(float(record["los"]) * 100)) == cell,
              f"{folder} los: {record} against {cell!r}")


def check_simulate(folder, records, text):
    lines = text.splitlines()[1:]
    n = len(lines)
    check(len(records) == n * n, f"{folder} simulate: {len(records)} rows")
    for r, line in enumerate(lines):
        tokens = [t.decode("latin-1") for t in line.split()]
        shown = tokens[-n:]
        points, epoints, stddev, erank = tokens[-n - 4:-n]
        mine = records[r * n:(r + 1) * n]
        check([int(m["place"]) for m in mine] == list(range(1, n + 1)) and
              all(m["rank"] == tokens[0] for m in mine) and
              close(sum(float(m["probability"]) for m in mine), 1, 1e-9),
              f"{folder} simulate: places of rank {r + 1}")
        for m, percent in zip(mine, shown):
            check(close(m["points"], points, 0.05) and
                  close(m["epoints"], epoints, 0.005) and
                  close(m["stddev"], stddev, 0.005) and
                  close(m["erank"], erank, 0.005) and
                  close(100 * float(m["probability"]), percent, 0.5),
                  f"{folder} simulate: {m} against {line!r}")


def check_summary(folder, records, text, names):
    """The match of player 0 against all others: the pooled record, then
    one per opponent, whose games add up to the pooled ones."""
    lines = dict(re.match(rb"(\S.*?) \.+ (.*)$", line).groups()
                 for line in text.splitlines()
                 if re.match(rb"\S.*? \.+ ", line))
    pooled, opponents = records[0], records[1:]
    check(pooled["player"] == as_text(names[0]) and pooled["opponent"] == "",
          f"{folder} summary: pooled record {pooled}")
    check(pooled["games"] == lines[b"Games"].decode() and
          pooled["wins"] == lines[b"Wins"].decode(),
          f"{folder} summary: games and wins of the text")
    check(pooled["sprt_verdict"] == lines[b"SPRT"].decode().split(": ")[-1],
          f"{folder} summary: verdict {pooled['sprt_verdict']}")
    check(sum(int(r["games"]) for r in opponents) == int(pooled["games"]),
          f"{folder} summary: the opponents' games")
    check({r["opponent"] for r in opponents} <=
          {as_text(n) for n in names[1:]},
          f"{folder} summary: opponents {[r['opponent'] for r in opponents]}")


def check_data_set(label, pgn, tournament, expected_names=None):
    folder = os.path.join(WORK, label)
    errors = {fmt: run(folder, pgn, tournament, fmt)
              for fmt in ("text", "csv", "json")}
    text = {t: read(folder, t, "text") for t in HEADERS}
    records = {t: parse(folder, t) for t in HEADERS}
    names = [re.match(rb"(.*\S)\s+\S+\s+\S+ $", line[5:]).group(1)
             for line in text["players"].splitlines()[1:]]
    if expected_names is not None:
        check(sorted(r["name"] for r in records["players"]) ==
              sorted(expected_names),
              f"{label}: names {[r['name'] for r in records['players']]}")
    check_players(label, records["players"], text["players"])
    check_results(label, records["results"], text["results"], names)
    check_ratings(label, records["ratings"], text["ratings"])
    check_details(label, records["details"], text["details"])
    check_los(label, records["los"], text["los"], names)
    check_groups(label, records["groups"], text["groups"], records["ratings"])
    # The player numbers of the lists are those of players.
    numbers = {r["name"]: r["number"] for r in records["players"]}
    groups = {r["name"]: r["group"] for r in records["ratings"]}
    for r in records["ratings"]:
        check(numbers[r["name"]] == r["number"],
              f"{label} ratings: number of {r['name']}")
    for r in records["details"]:
        check(r["number"] == r["player"] and
              r["group"] == groups[r["player_name"]],
              f"{label} details: number and group of {r}")
    check_simulate(label, records["simulate"], text["simulate"])
    check_summary(label, records["summary"], text["summary"], names)
    # The fit's elapsed time is not part of any document.
    for fmt in ("csv", "json"):
        check(read(folder, "mm", fmt) == b"" and
              re.search(r"\d\d:\d\d:\d\d,\d\d", errors[fmt]),
              f"{label}: mm wrote {read(folder, 'mm', fmt)!r} in {fmt}")
    check(re.match(rb"\d\d:\d\d:\d\d,\d\d\n$", read(folder, "mm", "text")),
          f"{label}: mm in text")
    return records


example = check_data_set(
    "round_robin", os.path.join(ROOT, "examples", "round_robin.pgn"),
    [b"Aurora 3.1", b"Jackal 4", b"Ember 2.2"])
check(len(example["players"]) == 10 and len(example["results"]) == 360,
      "round_robin: 10 players and 360 games expected")

fixture_names = [b"Smith, John", b"O'Neil \"Q\"", b"M\xfcller", b"Jos\xc3\xa9 <b>"]
# A command line cannot hold "<" in a name: it would redirect the input.
tournament = fixture_names[:3]
fixture = check_data_set(
    "names", os.path.join(HERE, "names.pgn"), tournament,
    ["Smith, John", "O'Neil \"Q\"", "M\u00fcller", "Jos\u00e9 <b>"])
check({r["name"] for r in fixture["simulate"]} ==
      {as_text(n) for n in tournament}, "names: simulate names")

for failure in failures[:40]:
    print(failure)
if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("every table parsed as CSV and JSON and matched the text tables")
