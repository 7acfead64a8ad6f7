#!/usr/bin/env python3
"""Writes the fuzz targets' seed files into fuzz/corpus/TARGET/. Run it again after
changing a seed; the files it writes are committed."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as out:
        out.write(bytes(data))


def cell(note, effect):
    return bytes([note, effect])


def pattern(cells):
    """cells: {(row, channel): (note, effect)}"""
    data = bytearray(1152)
    for (row, channel), (note, effect) in cells.items():
        data[18 * row + 2 * channel] = note
        data[18 * row + 2 * channel + 1] = effect
    return bytes(data)


def instrument(seed):
    return bytes((seed * 37 + k * 11) & 0xFF for k in range(12))


def hsc(orders, patterns, title=b"FUZZ SEED", tempo=2, new_variant=True):
    data = bytearray()
    for i in range(128):
        data += instrument(i) if i < 9 else bytes(12)
    if new_variant:
        data[125 * 12:126 * 12] = title.ljust(24)[:12]
        data[126 * 12:127 * 12] = title.ljust(24)[12:24]
        data[127 * 12:128 * 12] = b"\xff" * 11 + bytes([tempo])
    data += bytes(orders + [255] * (50 - len(orders)))
    data += b"\x20"
    for p in patterns:
        data += p
    return bytes(data)


def busy_pattern():
    cells = {}
    for row in range(64):
        for channel in range(9):
            if (row + channel) % 4 == 0:
                cells[(row, channel)] = (1 + (row * 7 + channel) % 96, 0)
    cells[(2, 0)] = (127, 0)              # pause
    cells[(3, 1)] = (128, 5)              # set instrument 5
    cells[(4, 2)] = (30, 0x35)            # note with instrument
    cells[(5, 3)] = (0, 0x14)             # slide without a note
    cells[(6, 4)] = (40, 0xA5)            # carrier volume
    cells[(7, 5)] = (40, 0xB3)            # modulator volume
    cells[(8, 6)] = (40, 0xC7)            # instrument volume
    cells[(9, 7)] = (0, 0xF3)             # tempo
    cells[(40, 8)] = (0, 0xD0)            # skip
    cells[(41, 0)] = (0, 0x01)            # skip without a note
    return pattern(cells)


def hsc_seeds():
    write("hsc_file", "new-variant", hsc([0, 1, 0], [busy_pattern(), pattern({(0, 0): (13, 0)})]))
    write("hsc_file", "old-variant", hsc([0], [busy_pattern()], new_variant=False))
    write("hsc_file", "order-beyond-patterns", hsc([3, 0, 255, 7, 60], [busy_pattern()] * 2))
    write("hsc_file", "cut-in-order", hsc([0], [busy_pattern()])[:1550])
    write("hsc_file", "one-byte", b"\x00")


def bank_file(count, entries):
    data = bytearray(struct.pack("<h", count))
    for i in range(entries):
        data += ("Piano %d" % i).encode().ljust(15) + instrument(i)
    return bytes(data)


def bank_seeds():
    write("bank", "two-entries", bank_file(2, 2))
    write("bank", "count-250", bank_file(250, 200))
    write("bank", "negative-count", bank_file(-3, 1))
    write("bank", "count-above-entries", bank_file(40, 3) + b"tail")
    write("bank", "empty", b"")


def dfm(records, speed=6, orders=(0, 1, 128), cut=None):
    data = bytearray(b"DFM\x1a\x01\x00")
    data += b"\x00" + b"  MY SONG".ljust(24) + bytes(8)
    data += bytes([speed])
    data += bytes(384)
    for i in range(32):
        data += bytes((i * 13 + k) & 0xFF for k in range(11))
    order = bytearray(128)
    order[: len(orders)] = bytes(orders)
    order[len(orders)] = 0x80
    data += order
    data += bytes([len(records)])
    for number, cells in records:
        data += bytes([number])
        for c in range(576):
            note, effect = cells.get(c, (0, None))
            if effect is None:
                data += bytes([note & 0x7F])
            else:
                data += bytes([note | 0x80, effect])
    return bytes(data[:cut] if cut else data)


def dfm_seeds():
    cells = {0: (0x23, None), 9: (0x0F, None), 18: (0x3F, None), 27: (0x00, 0x25),
             36: (0x23, 0x25), 45: (0x23, 0xE0), 54: (0x00, 0xE0), 63: (0x11, 0x47),
             72: (0x11, 0x83), 81: (0x11, 0x9F), 90: (0x11, 0x5F)}
    write("dfm", "two-records", dfm([(0, cells), (1, {0: (0x42, None)})]))
    write("dfm", "pattern-above-49", dfm([(60, cells), (0, cells)], orders=(60, 0, 99)))
    write("dfm", "cut-in-record", dfm([(0, cells), (1, cells)], cut=1400))
    write("dfm", "header-only", dfm([], speed=30)[:500])


def message_seeds():
    write("converter_messages", "colours", b"colours 15 1")
    write("converter_messages", "print-frame", b"print 19 22 C9CDCDCDBB")
    write("converter_messages", "print-corner", b"print 50 80 4142434445")
    write("converter_messages", "hide-cursor", b"hide-cursor")
    write("converter_messages", "bad-number", b"print 0 99 41")


def path_seeds():
    for name, machine, text in [
        ("drive-root", 0, b"C:\\srv\\music\\song.hsc"),
        ("climb-out", 1, b"..\\..\\..\\..\\etc\\passwd"),
        ("rooted", 1, b"\\songs\\tune.dfm"),
        ("drive-relative", 1, b"e:..\\x"),
        ("missing-drive", 2, b"Q:\\x"),
        ("mixed-separators", 0, b"C:/tmp//./a\\..\\b"),
        ("odd-bytes", 2, b"\xff\xfe\\\xc3(\\.."),
    ]:
        write("dos_path", name, bytes([machine]) + text)


def directory_seeds():
    def entry(name, directory=False, repeat=0):
        return bytes([0x80 if directory else 0, len(name), repeat]) + name

    keys = bytes([1, 1, 9, 0, 3, 5, 8, 1, 9])
    entries = (entry(b"..", True) + entry(b"Song.HSC") + entry(b"tune.dfm") +
               entry(b"README.TXT") + entry(b"sub", True) + entry(b"\xff\xfe.hsc") +
               entry(b"a" * 251 + b".hs2") + entry(b"many.hsc", repeat=200) +
               entry(b"dir", True, repeat=10))
    write("directory", "odd-names", bytes([len(keys)]) + entries + keys)
    write("directory", "walk-down", bytes([6]) + entry(b"deeper", True) +
          entry(b"x.hsc") + bytes([9, 8, 9, 9, 9, 8]))
    write("directory", "empty", bytes([2, 9, 0]))


def playback_seeds():
    tail = bytes(range(50)) + struct.pack("<h", 9) + bytes([0xF0, 0, 0, 0, 0, 0, 0, 1])
    song = hsc([0, 1, 0], [busy_pattern(), pattern({(0, 0): (13, 0xF0)})])
    write("playback", "busy", song + tail)
    bad_tail = bytes([200] * 50) + struct.pack("<h", -7) + bytes(8)
    write("playback", "no-end-marker", hsc([0] * 50, [busy_pattern()]) + bad_tail)
    write("playback", "instrument-above-127",
          hsc([0], [pattern({(0, c): (128, 200 + c) for c in range(9)})]) + tail)


if __name__ == "__main__":
    hsc_seeds()
    bank_seeds()
    dfm_seeds()
    message_seeds()
    path_seeds()
    directory_seeds()
    playback_seeds()
