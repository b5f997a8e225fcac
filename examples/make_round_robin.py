#!/usr/bin/env python3
"""Writes round_robin.pgn: a simulated tournament of fictional engines.

Ten players of known strength meet each other four times with each colour.
Each game is decided with the probabilities of the rating model that
elorate fits (White advantage 32.8 Elo, draw Elo 97.3), so the ratings that
elorate recovers can be compared with the strengths below. The seed is
fixed: running the script again writes the same file.
"""
import random

PLAYERS = [  # name, true strength
    ("Aurora 3.1", 2850), ("Basilisk 12", 2800), ("Cormorant 0.9", 2760),
    ("Dervish 5", 2720), ("Ember 2.2", 2700), ("Fjord 7", 2650),
    ("Gryphon 1.4", 2610), ("Heron 6", 2560), ("Ibis 0.3", 2500),
    ("Jackal 4", 2450),
]
ADVANTAGE, DRAW_ELO, ROUNDS = 32.8, 97.3, 4
OPENINGS = [
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7",
    "1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 4. Qc2 O-O 5. a3 Bxc3+",
    "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6",
    "1. c4 e5 2. Nc3 Nf6 3. Nf3 Nc6 4. g3 d5 5. cxd5 Nxd5",
    "1. d4 d5 2. c4 c6 3. Nf3 Nf6 4. Nc3 dxc4 5. a4 Bf5",
]


def outcome(rng, white, black):
    delta = white - black
    p_white = 1 / (1 + 10 ** ((DRAW_ELO - ADVANTAGE - delta) / 400))
    p_black = 1 / (1 + 10 ** ((DRAW_ELO + ADVANTAGE + delta) / 400))
    u = rng.random()
    if u < p_white:
        return "1-0"
    if u < p_white + p_black:
        return "0-1"
    return "1/2-1/2"


def main():
    rng = random.Random(20261222)
    games = []
    for rnd in range(1, ROUNDS + 1):
        for w, (white, sw) in enumerate(PLAYERS):
            for b, (black, sb) in enumerate(PLAYERS):
                if w != b:
                    games.append((rnd, white, black, outcome(rng, sw, sb)))
    with open("round_robin.pgn", "w", newline="\n") as f:
        for n, (rnd, white, black, result) in enumerate(games, 1):
            f.write('[Event "Fictional Engines Round Robin"]\n')
            f.write('[Site "Simulated"]\n')
            f.write('[Date "2026.12.%02d"]\n' % (1 + n % 28))
            f.write('[Round "%d.%d"]\n' % (rnd, n))
            f.write('[White "%s"]\n[Black "%s"]\n' % (white, black))
            f.write('[Result "%s"]\n\n' % result)
            opening = OPENINGS[n % len(OPENINGS)]
            f.write("%s {simulated game} %s\n\n" % (opening, result))


if __name__ == "__main__":
    main()
