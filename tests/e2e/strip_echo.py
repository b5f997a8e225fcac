#!/usr/bin/env python3
"""Checks that a transcript written with --echo is the transcript written
without it, plus the echoed command lines and nothing else.

  strip_echo.py ECHOED PLAIN INPUT...
  strip_echo.py --self-test

An echoed line is a command line and a newline. It is written right after
its prompt (the prompt ends with '>'), or at the start of a line when
prompts are off, so it always ends a line of ECHOED: either the whole line,
or the part after one of its '>'. Every command line the program runs is a
line of one of the INPUT files (a line longer than the engine's 1024
characters is run, and echoed, as several).

ECHOED passes when removing such line ends gives PLAIN byte for byte. Which
line ends are echoes is found by matching ECHOED against PLAIN line by line:
each line is kept whole, or loses an end that is a command line. Every way
is tried (a search over the lines of ECHOED and the bytes of PLAIN matched
so far), so a command's answer that looks like a command line does not
mislead it. Exits 0 on a match, 1 (naming the first line that could not be
matched) otherwise. --self-test runs the matching on a few small cases.
"""
import sys

LINE_LIMIT = 1024  # the engine's longest command line


def command_lines(paths):
    """Every line the program could run from these files, as bytes."""
    lines = {b""}
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        for line in data.split(b"\n"):
            if line.endswith(b"\r"):
                line = line[:-1]
            for start in range(0, len(line), LINE_LIMIT):
                lines.add(line[start:start + LINE_LIMIT])
    return lines


def cuts(line):
    """Where an echo can start in a line: at its start or after a '>'."""
    yield 0
    for i, c in enumerate(line):
        if c == ord(">"):
            yield i + 1


def match(echoed_lines, plain, commands):
    """Returns (echoes, None) on a match, else (None, first line unmatched).

    A state is (index of the next line of ECHOED, bytes of PLAIN matched);
    each state is tried once: the lines left and the bytes left decide alone
    whether the rest can match."""
    def moves(k, j):
        line = echoed_lines[k]
        if plain.startswith(line, j):
            yield k + 1, j + len(line), None
        if not line.endswith(b"\n"):
            return
        for c in cuts(line):
            echo = line[c:-1]
            if echo in commands and plain.startswith(line[:c], j):
                yield k + 1, j + c, echo

    seen = set()
    path = []  # the echoes removed along the way, one entry a line
    stack = [moves(0, 0)]
    furthest = 0
    while stack:
        if len(path) == len(echoed_lines):
            return [e for e in path if e is not None], None
        step = next(stack[-1], None)
        if step is None:
            stack.pop()
            if path:
                path.pop()
            continue
        k, j, echo = step
        if (k, j) in seen:
            continue
        seen.add((k, j))
        if k == len(echoed_lines) and j != len(plain):
            continue
        furthest = max(furthest, k)
        path.append(echo)
        if k < len(echoed_lines):
            stack.append(moves(k, j))
    return None, furthest


def strip(echoed, plain, commands):
    """(the echoes removed, None), or (None, number of the first line of
    ECHOED that could not be matched)."""
    # Split at \n alone (splitlines would split at \r too).
    echoed_lines = [l + b"\n" for l in echoed.split(b"\n")]
    echoed_lines[-1] = echoed_lines[-1][:-1]
    if echoed_lines[-1] == b"":
        echoed_lines.pop()
    if not echoed_lines:
        return ([], None) if plain == b"" else (None, 1)
    echoes, furthest = match(echoed_lines, plain, commands)
    return echoes, None if echoes is not None else furthest + 1


# (echoed, plain, command lines, echoes found or None for a mismatch)
SELF_TEST = [
    # After prompts, at a line start with prompts off, an empty line.
    (b"A>x\nout\nA>\nA>y <f\nz\nout\n", b"A>out\nA>A>out\n",
     {b"x", b"y <f", b"z", b""}, [b"x", b"", b"y <f", b"z"]),
    # An answer that is also a command line: either reading gives plain.
    (b"A>x\nx\nA>", b"A>x\nA>", {b"x"}, [b"x"]),
    # No echo at all: plain itself.
    (b"A>out\n", b"A>out\n", {b"x"}, []),
    # A line that is no command line, an echo cut inside a word, a changed
    # answer, a lost prompt.
    (b"A>x\nhello\n", b"A>", {b"x"}, None),
    (b"A>xout\n", b"A>x", {b"out"}, None),
    (b"A>x\nout!\n", b"A>out\n", {b"x"}, None),
    (b"x\nout\n", b"A>out\n", {b"x"}, None),
]


def self_test():
    failed = 0
    for echoed, plain, commands, expected in SELF_TEST:
        echoes, _ = strip(echoed, plain, commands)
        if echoes != expected:
            print("self-test: %r against %r gave %r, not %r"
                  % (echoed, plain, echoes, expected))
            failed = 1
    return failed


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        echoed = f.read()
    with open(sys.argv[2], "rb") as f:
        plain = f.read()
    echoes, line = strip(echoed, plain, command_lines(sys.argv[3:]))
    if echoes is None:
        print("%s: line %d is neither a line of the transcript without "
              "--echo nor one with an echoed command line at its end"
              % (sys.argv[1], line))
        return 1
    print("%s: %d echoed lines removed give the transcript without --echo"
          % (sys.argv[1], len(echoes)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
