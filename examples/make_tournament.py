#!/usr/bin/env python3
"""Writes tournament.pgn: a double round robin of six fictional engines in
progress, 6 of its 10 rounds played.

The players are six of round_robin.pgn's, so that a rating list from those
games rates them; each round's three games are decided as in
make_round_robin.py, with the same strengths and model. The pairings are
the circle method's, the second half with colours swapped. The seed is
fixed: running the script again writes the same file.
"""
import random

from make_round_robin import ADVANTAGE, DRAW_ELO, PLAYERS, outcome

PLAYED_ROUNDS = 6
ENTRANTS = [PLAYERS[k] for k in (0, 1, 3, 5, 7, 9)]


def first_half(n):
    """The rounds of a single round robin of n (even) players: lists of
    (white, black) pairs, by the circle method."""
    rotating = list(range(1, n))
    rounds = []
    for r in range(n - 1):
        circle = [0] + rotating
        pairs = [(circle[k], circle[n - 1 - k]) for k in range(n // 2)]
        rounds.append([(b, a) if (r + k) % 2 else (a, b)
                       for k, (a, b) in enumerate(pairs)])
        rotating = rotating[-1:] + rotating[:-1]
    return rounds


def main():
    rng = random.Random(2026)
    half = first_half(len(ENTRANTS))
    rounds = half + [[(b, a) for a, b in games] for games in half]
    with open("tournament.pgn", "w", encoding="utf-8") as out:
        for number, games in enumerate(rounds[:PLAYED_ROUNDS], start=1):
            for board, (white, black) in enumerate(games, start=1):
                (wname, wstrength), (bname, bstrength) = ENTRANTS[white], ENTRANTS[black]
                result = outcome(rng, wstrength, bstrength)
                out.write('[Event "Fictional Engines Cup"]\n[Site "Simulated"]\n'
                          '[Round "%d.%d"]\n[White "%s"]\n[Black "%s"]\n'
                          '[Result "%s"]\n\n%s\n\n'
                          % (number, board, wname, bname, result, result))
    print("tournament.pgn: %d of %d rounds, model %.1f / %.1f"
          % (PLAYED_ROUNDS, len(rounds), ADVANTAGE, DRAW_ELO))


if __name__ == "__main__":
    main()
