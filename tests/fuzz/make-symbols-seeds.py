#!/usr/bin/env python3
# Writes the large seeds of fuzz_symbols into corpus/symbols/, beside the
# small ones kept by hand: files big enough to reach what only size shows,
# many labels at one address (once read in time growing with their square),
# a label far longer than any kept and labels defined again elsewhere.
#   tests/fuzz/make-symbols-seeds.py
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "symbols")
LABELS_AT_ONE_ADDRESS = 40000
LONG_LABEL = 100000
MOVED_LABELS = 5000


def write(name, text):
    with open(os.path.join(OUT, name), "w", newline="\n") as seed:
        seed.write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("one-address", "".join("DEF a%05d 0x4000\n" % i for i in range(LABELS_AT_ONE_ADDRESS)))
    write("long-label", "DEF _" + "x" * LONG_LABEL + " 0x100\nDEF _main 0x586\n")
    moved = [f"DEF m{i} 0x{0x2000 + i % 7:X}\n" for i in range(MOVED_LABELS)]
    moved += [f"DEF m{i} 0x{0x3000 + i % 5:X}\n" for i in range(0, MOVED_LABELS, 2)]
    write("moved", "".join(moved))


if __name__ == "__main__":
    main()
