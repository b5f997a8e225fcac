#!/usr/bin/env python3
"""Writes the games of the browser test's second report: write_groups_pgn.py OUT.pgn

Six players whose names must be escaped in a page (markup, the end of a
script block, Latin-1 bytes that are not UTF-8), in two groups that never
meet: four players in one, two in the other.
"""
import sys

NAMES = [b'<b>"Engine" & co</b>',
         b"Evil </script><script>throw 1</script>",
         "Jos\u00e9 Ra\u00fal".encode("latin-1"),
         b"Aurora 3.1", b"Zeta 2", b"alpha 1"]
GAMES = [(0, 1, "1-0"), (1, 2, "1/2-1/2"), (2, 3, "0-1"), (3, 0, "1-0"),
         (0, 2, "1-0"), (1, 3, "0-1"), (4, 5, "1-0"), (5, 4, "1/2-1/2"),
         (4, 5, "1-0")]


def tag_value(name):
    return name.replace(b"\\", b"\\\\").replace(b'"', b'\\"')


def main():
    with open(sys.argv[1], "wb") as out:
        for white, black, result in GAMES * 2:
            out.write(b'[White "%s"]\n[Black "%s"]\n[Result "%s"]\n\n%s\n\n'
                      % (tag_value(NAMES[white]), tag_value(NAMES[black]),
                         result.encode(), result.encode()))


if __name__ == "__main__":
    main()
