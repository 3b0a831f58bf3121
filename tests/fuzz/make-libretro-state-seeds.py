#!/usr/bin/env python3
# Writes the seed corpus of fuzz_libretro_state into corpus/libretro_state/:
# states in the libretro core's layout (src/libretro/retro_state.h), their
# memory a counting pattern of our own, whole and damaged in each way the
# reader refuses (each damage but the CRC's sealed with a right CRC).
#   tests/fuzz/make-libretro-state-seeds.py
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "libretro_state")
MAGIC = b"QVLRETRO"
IDENTITY = b"0123456789abcdef"


def cpu(mode=1, pc=0x0100):
    words = [0] * 15
    words[11] = pc
    return struct.pack("<5I", 123, 0, mode, 1, 0) + struct.pack("<15H", *words) + bytes([0, 5, 1, 0])


def state(version=1, mode=1, bank=0xFF, frame=60, identity=IDENTITY):
    memory = bytes(i * 7 & 0xFF for i in range(65536))
    body = MAGIC + struct.pack("<I", version) + identity + cpu(mode) + memory + bytes(256) + bytes([bank])
    body += struct.pack("<Q", frame)
    return body + struct.pack("<I", zlib.crc32(body))


def main():
    os.makedirs(OUT, exist_ok=True)
    good = state()
    seeds = {
        "good": good,
        "bank-31": state(bank=31),
        "bank-32": state(bank=32),
        "interrupt-mode-3": state(mode=3),
        "version-2": state(version=2),
        "bad-crc": good[:-1] + bytes([good[-1] ^ 1]),
        "short": good[:-100],
        "header-only": good[:28],
        "not-a-state": b"QVLSTATE" + good[8:],
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


main()
