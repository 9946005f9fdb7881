#!/usr/bin/env python3
"""Computes the codec's closed-form tables and the initial-value arrays and
writes tables/tab_ld8a_generated.cpp.

    gen_tables.py            write the file
    gen_tables.py --check    regenerate in memory, compare, exit 1 on difference

Standard library only. "round" is round half up, floor(x + 0.5).
"""

import argparse
import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # keep the source tree clean when run from the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_writer as tw  # noqa: E402

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      "tables", "tab_ld8a_generated.cpp")


def rnd(x):
    return math.floor(x + 0.5)


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def hamwindow():
    # Scale 32767 so the peak stays representable.
    w = [0.54 - 0.46 * math.cos(2 * math.pi * n / 399) for n in range(200)]
    w += [math.cos(2 * math.pi * (n - 200) / 159) for n in range(200, 240)]
    return [rnd(32767 * v) for v in w]


def lag_window():
    # 60 Hz Gaussian with the white-noise correction; the float32 step is
    # what the low parts depend on.
    hi, lo = [], []
    for i in range(1, 11):
        s = float32(math.exp(-0.5 * (2 * math.pi * 60 * i / 8000) ** 2) / 1.0001)
        big = int(s * 2 ** 31)  # exact product, truncated
        hi.append(big >> 16)
        lo.append((big >> 1) & 0x7FFF)
    return hi, lo


def cos_q15():
    # Unclamped: entry 0 is 32768.
    return [rnd(32768 * math.cos(i * math.pi / 64)) for i in range(65)]


def table():
    t = cos_q15()
    t[0] = 32767
    return t


def slope():
    t = cos_q15()
    return [rnd(2 ** 20 / (t[k + 1] - t[k])) for k in range(64)]


def slope_cos():
    return [rnd(2 ** 19 * (math.cos((k + 1) * math.pi / 64) - math.cos(k * math.pi / 64)))
            for k in range(64)]


def grid():
    # Truncation toward zero, ends pulled in to +-32760.
    g = [math.trunc(32768 * math.cos(k * math.pi / 50)) for k in range(51)]
    g[0], g[50] = 32760, -32760
    return g


def tabsqr():
    t = [rnd(16384 / math.sqrt((16 + i) / 64)) for i in range(49)]
    t[0] = 32767
    return t


def tablog():
    return [rnd(32767 * math.log2(1 + i / 32)) for i in range(33)]


def tabpow():
    t = [rnd(16384 * 2 ** (i / 32)) for i in range(33)]
    t[32] = 32767
    return t


def pred():
    return [rnd(8192 * x) for x in (0.68, 0.58, 0.34, 0.19)]


def tab_zone():
    return [i // 40 for i in range(153)]


# Values printed with the parameter packing and the two high-pass filters.
BITSNO = [8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7]
B140 = [1899, -3798, 1899]
A140 = [4096, 7807, -3733]
B100 = [7699, -15398, 7699]
A100 = [8192, 15836, -7667]

# Initial-value arrays, as printed.
LSP_OLD = [30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000]
OLD_A = [4096] + [0] * 10
FREQ_PREV_RESET = [2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396]


def check_freq_prev_reset():
    # i*pi/11 in Q13, truncated: guards against a typing slip above.
    want = [math.trunc(8192 * i * math.pi / 11) for i in range(1, 11)]
    if want != FREQ_PREV_RESET:
        raise ValueError(f"freq_prev_reset {FREQ_PREV_RESET} != {want}")


def generate():
    check_freq_prev_reset()
    lag_h, lag_l = lag_window()
    t = table()
    sl = slope()
    defs = [
        ("hamwindow", hamwindow(),
         "Q15 LP analysis window: 200-sample half Hamming, 40-sample quarter cosine."),
        ("lag_h", lag_h, "Lag window for lags 1..10, split Q31: upper halves ..."),
        ("lag_l", lag_l, "... and bits 1..15."),
        ("table", t, "Q15 cos(i*pi/64), entry 0 held at 32767."),
        ("slope", sl, "2^20 / step of the unclamped table: arc-cosine slope."),
        ("table2", t[:64], "Q15, the first 64 entries of table."),
        ("slope_cos", slope_cos(), "2^19 * exact cosine step over table2."),
        ("slope_acos", sl, "Arc-cosine slope over table2 (same values as slope)."),
        ("grid", grid(), "Q15 root-search grid cos(k*pi/50), truncated."),
        ("pred", pred(), "Q13 MA prediction of the code-gain energy."),
        ("tabpow", tabpow(), "Q14 2^(i/32), entry 32 held at 32767."),
        ("tablog", tablog(), "Q15 log2(1 + i/32), scale 32767."),
        ("tabsqr", tabsqr(), "Q14 1/sqrt((16+i)/64), entry 0 held at 32767."),
        ("tab_zone", tab_zone(), "Pitch delay -> 40-sample zone."),
        ("bitsno", BITSNO, "Width in bits of each coded parameter (80 in all)."),
        ("b140", B140, "Q12 input high-pass numerator, halved."),
        ("a140", A140, "Q12 input high-pass denominator; entry 0 unused."),
        ("b100", B100, "Q13 output high-pass numerator."),
        ("a100", A100, "Q13 output high-pass denominator; entry 0 unused."),
        ("g_en_lsp_old", LSP_OLD, "Q15 start LSPs of the encoder."),
        ("g_en_old_A", OLD_A, "Q12 A(z) = 1."),
        ("g_de_lsp_old", LSP_OLD, "Q15 start LSPs of the decoder."),
        ("g_de_freq_prev_reset", FREQ_PREV_RESET,
         "Q13 LSF predictor reset, decoder (i*pi/11)."),
        ("freq_prev_reset", FREQ_PREV_RESET, "Q13 LSF predictor reset, encoder."),
    ]
    defs = [tw.array(name, values, comment=comment) for name, values, comment in defs]
    header = ["Generated by scripts/gen_tables.py. Do not edit: change the generator",
              "and run it again."]
    return tw.source_file(header, defs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true",
                    help="compare with the committed file instead of writing it")
    ap.add_argument("--output", default=OUTPUT, help="file to write or check")
    args = ap.parse_args()
    return tw.write_or_check(os.path.normpath(args.output), generate(), args.check)


if __name__ == "__main__":
    sys.exit(main())
