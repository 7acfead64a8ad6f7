#!/usr/bin/env python3
"""Writes the seeds of the instrument file fuzz targets (IBK, OP2, OPLI, WOPL) into
fuzz/corpus/TARGET/, made field by field from the formats' layouts. Run it again after
changing a seed; the files it writes are committed."""

import struct

from make_corpus import write


def name_field(text, size):
    return text.encode()[: size - 1].ljust(size, b"\0")


# Register bytes in the SBI order: mod/car 0x20, 0x40, 0x60, 0x80, 0xE0, then 0xC0.
FLUTE_SBI = bytes([0xA1, 0x61, 0x5C, 0x00, 0x60, 0x65, 0x88, 0x1A, 0x00, 0x00, 0x08])


def ibk(entries):
    data = bytearray(b"IBK\x1a") + bytes(128 * 16) + bytes(128 * 9)
    for i, (block, name) in enumerate(entries):
        data[4 + 16 * i:4 + 16 * i + len(block)] = block
        data[2052 + 9 * i:2052 + 9 * i + 9] = name_field(name, 9)
    return data


def ibk_seeds():
    waves = FLUTE_SBI[:8] + bytes([5, 6]) + FLUTE_SBI[10:] + bytes([7, 0xF4, 40, 0, 0x30])
    bank = ibk([(FLUTE_SBI, "Flute"), (waves, "Waves"), (bytes(16), "Named")])
    write("ibk", "three-entries", bank)
    write("ibk", "cut-short", bank[:3000])
    full_name = bytearray(bank)
    full_name[2052:2061] = b"NINEBYTES"
    write("ibk", "name-without-zero", full_name)


def op2_voice(mod, car, feedback, offset):
    """mod, car: 0x20, 0x60, 0x80, 0xE0, KSL, TL of the operator."""
    return bytes(mod[:4]) + bytes(mod[4:6]) + bytes([feedback]) + bytes(car[:4]) + \
        bytes(car[4:6]) + b"\0" + struct.pack("<h", offset)


def op2_seeds():
    data = bytearray(b"#OPL_II#") + bytes(175 * 36) + bytes(175 * 32)
    piano = struct.pack("<HBB", 4, 130, 0) + \
        op2_voice([0x33, 0xE1, 0x23, 0x02, 0x80, 0x25], [0x31, 0xF1, 0xF4, 0x04, 0x00, 0x09],
                  0x0E, -12) + bytes(16)
    drum = struct.pack("<HBB", 1, 128, 60) + \
        op2_voice([0x00, 0xF8, 0x07, 0x00, 0x40, 0x0B], [0x00, 0xF6, 0x06, 0x01, 0x80, 0x00],
                  0x01, 0) + bytes(16)
    data[8:8 + 36] = piano
    data[8 + 36 * 128:8 + 36 * 129] = drum
    data[6308:6308 + 32] = name_field("Acoustic Grand Piano", 32)
    data[6308 + 32 * 128:6308 + 32 * 129] = name_field("Acoustic Bass Drum", 32)
    write("op2", "piano-and-drum", data)
    write("op2", "cut-short", data[:500])


def opl_data(flags=0, offset=0, key=0, detune=0, feedback=0x08,
             car1=(0x61, 0x00, 0x65, 0x1A, 0x00), mod1=(0xA1, 0x5C, 0x60, 0x88, 0x00),
             car2=(0, 0, 0, 0, 0), mod2=(0, 0, 0, 0, 0)):
    return struct.pack(">hh", offset, 0) + bytes([0, detune & 0xFF, key, flags, feedback, 0]) + \
        bytes(car1) + bytes(mod1) + bytes(car2) + bytes(mod2)


def opli(data, name, version=3, drum=0):
    return b"WOPL3-INST\0" + struct.pack("<HB", version, drum) + name_field(name, 32) + data


def opli_seeds():
    write("opli", "flute", opli(opl_data(), "Flute"))
    write("opli", "drum-four-operators",
          opli(opl_data(flags=1, key=38, car1=(1, 2, 3, 4, 7)), "Kick", version=2, drum=1))
    write("opli", "cut-short", opli(opl_data(), "Flute")[:60])


def wopl(melodic, percussion, entries, version=3):
    banks = melodic + percussion
    data = bytearray(b"WOPL3-BANK\0" + struct.pack("<H", version) +
                     struct.pack(">HH", melodic, percussion) + bytes([0, 0]))
    if version >= 2:
        for b in range(banks):
            data += name_field("Bank %d" % b, 32) + bytes([0, b])
    size = 66 if version >= 3 else 62
    for i in range(banks * 128):
        name, body = entries.get(i, ("", opl_data(flags=4)))
        data += name_field(name, 32) + body + (bytes(4) if version >= 3 else b"")
    return data


def wopl_seeds():
    entries = {0: ("Flute", opl_data()),
               1: ("Four", opl_data(flags=1, car1=(0x61, 0, 0x65, 0x1A, 7))),
               2: ("Pseudo", opl_data(flags=2 | (3 << 3), offset=12)),
               128 + 36: ("Kick", opl_data(key=38))}
    write("wopl", "melodic-and-drums-v3", wopl(1, 1, entries))
    write("wopl", "one-bank-v1", wopl(1, 0, entries, version=1))
    write("wopl", "one-bank-v2", wopl(1, 0, entries, version=2))
    write("wopl", "thousands-of-banks", wopl(0, 0, {})[:13] + struct.pack(">HH", 3000, 0) + b"\0\0")


if __name__ == "__main__":
    ibk_seeds()
    op2_seeds()
    opli_seeds()
    wopl_seeds()
