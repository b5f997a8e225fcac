#!/usr/bin/env python3
"""Writes a simulated league of fictional engines as PGN, large enough for
the model checks: make_league.py OUTPUT.pgn

Thirty players of known strength, spread over 700 Elo, meet each other
eight times with each colour (6,960 games), so each interval of plotres
holds a few hundred games. Games are decided by the rating model elorate
fits (White advantage 32.8 Elo), except that the draw Elo grows with the
players' mean strength, from 50 at 2250 to 250 at 2950, as draws become
more common at a higher level. plotdraw shows that growth; plotres shows
how well a model with one draw Elo still predicts the scores. The seed is
fixed: the same file every run.
"""
import random
import sys

PLAYERS, LOWEST, SPREAD, GAMES_PER_COLOUR = 30, 2250, 700, 8
ADVANTAGE = 32.8


def draw_elo(mean_strength):
    return 50 + 200 * (mean_strength - LOWEST) / SPREAD


def outcome(rng, white, black):
    delta, draw = white - black, draw_elo((white + black) / 2)
    p_white = 1 / (1 + 10 ** ((draw - ADVANTAGE - delta) / 400))
    p_black = 1 / (1 + 10 ** ((draw + ADVANTAGE + delta) / 400))
    u = rng.random()
    if u < p_white:
        return "1-0"
    if u < p_white + p_black:
        return "0-1"
    return "1/2-1/2"


def main():
    rng = random.Random(20261222)
    strengths = [LOWEST + SPREAD * i / (PLAYERS - 1) for i in range(PLAYERS)]
    names = ["Engine %02d (%d)" % (i + 1, s) for i, s in enumerate(strengths)]
    with open(sys.argv[1], "w", newline="\n") as f:
        for rnd in range(1, GAMES_PER_COLOUR + 1):
            for w, sw in enumerate(strengths):
                for b, sb in enumerate(strengths):
                    if w != b:
                        result = outcome(rng, sw, sb)
                        f.write('[Event "Simulated league"]\n[Round "%d"]\n'
                                '[White "%s"]\n[Black "%s"]\n'
                                '[Result "%s"]\n\n%s\n\n'
                                % (rnd, names[w], names[b], result, result))


if __name__ == "__main__":
    main()
