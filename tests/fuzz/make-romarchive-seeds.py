#!/usr/bin/env python3
# Writes the seed corpus of fuzz_romarchive into corpus/romarchive/: small
# archives of our own (the files hold zeros and a counting pattern, never
# any board's data), whole and damaged in each way the reader refuses.
#   tests/fuzz/make-romarchive-seeds.py
import io
import os
import re
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "romarchive")
# The set's names and sizes, from the board's one list of them.
ROM_SET = os.path.join(HERE, "..", "..", "src", "board", "rom_set.h")
with open(ROM_SET) as header:
    SET = re.findall(r'^ *\{"roms/([^"]+)", (\d+)\}', header.read(), re.M)
NAMES = [name for name, _ in SET]
SIZES = [int(size) for _, size in SET]
assert len(SET) == 15, ROM_SET
VICTIM = 9  # QV12-2NB.ROM
TIME = (2000, 1, 1, 0, 0, 0)


def content(index, size):
    return bytes(size) if index != 0 else bytes(i & 0xFF for i in range(size))


def archive(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as zf:
        for name, data in entries:
            info = zipfile.ZipInfo(name, TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            zf.writestr(info, data)
    return bytearray(out.getvalue())


def whole():
    return [(NAMES[i], content(i, SIZES[i])) for i in range(15)]


# Rewrites a 32-bit field of the entry `name` in its local and central headers.
def patch(data, name, local, central, value):
    key = name.encode()
    at = data.find(key)
    while at >= 0:
        if data[at - 30:at - 26] == b"PK\3\4":
            struct.pack_into("<I", data, at - 30 + local, value)
        if data[at - 46:at - 42] == b"PK\1\2":
            struct.pack_into("<I", data, at - 46 + central, value)
        at = data.find(key, at + 1)
    return data


def seeds():
    yield "whole-set", archive(whole())
    yield "folder-lower-case", archive([("set/" + n.lower(), d) for n, d in whole()])
    full = archive(whole())
    yield "truncated", full[:len(full) // 2]
    crc = zipfile.ZipFile(io.BytesIO(bytes(full))).getinfo(NAMES[VICTIM]).CRC
    yield "bad-crc", patch(archive(whole()), NAMES[VICTIM], 14, 16, crc ^ 1)
    yield "duplicate", archive(whole() + [("more/" + NAMES[VICTIM], bytes(SIZES[VICTIM]))])
    huge = whole()
    huge[VICTIM] = (NAMES[VICTIM], bytes(1 << 20))
    yield "inflates-huge", patch(archive(huge), NAMES[VICTIM], 22, 24, SIZES[VICTIM])
    short = whole()
    short[VICTIM] = (NAMES[VICTIM], bytes(1000))
    yield "short-entry", archive(short)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name + ".zip"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
