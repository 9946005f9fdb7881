#!/usr/bin/env python3
"""Converts the codebook listing (codebooks.txt) into tables/tab_ld8a_codebooks.cpp.

    gen_codebooks.py LISTING            write the file
    gen_codebooks.py LISTING --check    compare with the committed file

Run by hand; the build uses the committed output. The listing holds, per
table, a line 'name rows cols' followed by the values row after row; '#'
starts a comment line. Values are copied unchanged.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean when run from the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_writer as tw  # noqa: E402

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      "tables", "tab_ld8a_codebooks.cpp")

# name -> (C++ shape, element type, comment), in output order. A listing
# with one column becomes a 1-D array; fg is listed as 8 rows of 10.
LAYOUT = {
    "lspcb1": ([128, 10], "Word16", "Q13 first-stage LSP codebook."),
    "lspcb2": ([32, 10], "Word16", "Q13 second-stage LSP codebook (lower half 0..4, upper 5..9)."),
    "fg": ([2, 4, 10], "Word16", "Q15 MA predictor: mode, past frame, LSF."),
    "fg_sum": ([2, 10], "Word16", "Q15 1 - sum of the four fg coefficients."),
    "fg_sum_inv": ([2, 10], "Word16", "Q12 inverse of fg_sum."),
    "inter_3l": ([31], "Word16", "Q15 interpolation filter at 1/3-sample spacing."),
    "gbk1": ([8, 2], "Word16", "Gain codebook 1: Q14 pitch part, Q13 code part."),
    "gbk2": ([16, 2], "Word16", "Gain codebook 2: Q14 pitch part, Q13 code part."),
    "map1": ([8], "Word16", "gbk1 row -> transmitted code."),
    "map2": ([16], "Word16", "gbk2 row -> transmitted code."),
    "imap1": ([8], "Word16", "Transmitted code -> gbk1 row."),
    "imap2": ([16], "Word16", "Transmitted code -> gbk2 row."),
    "coef": ([2, 2], "Word16", "Gain pre-selection coefficients (upper halves of L_coef)."),
    "L_coef": ([2, 2], "Word32", "Gain pre-selection coefficients, 32-bit."),
    "thr1": ([4], "Word16", "Pre-selection thresholds, stage 1."),
    "thr2": ([8], "Word16", "Pre-selection thresholds, stage 2."),
}


def parse(path):
    tables = {}
    name = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if not fields[0].lstrip("-").isdigit():
                if len(fields) != 3:
                    raise ValueError(f"{path}:{lineno}: expected 'name rows cols'")
                name, rows, cols = fields[0], int(fields[1]), int(fields[2])
                if name in tables:
                    raise ValueError(f"{path}:{lineno}: {name} listed twice")
                tables[name] = (rows, cols, [])
                continue
            if name is None:
                raise ValueError(f"{path}:{lineno}: values before any table name")
            rows, cols, values = tables[name]
            if len(fields) != cols:
                raise ValueError(
                    f"{path}:{lineno}: {name} row has {len(fields)} values, not {cols}")
            values += [int(v) for v in fields]
    for n, (rows, cols, values) in tables.items():
        if len(values) != rows * cols:
            raise ValueError(f"{path}: {n} has {len(values) // cols} rows, not {rows}")
    return tables


def generate(path):
    tables = parse(path)
    if set(tables) != set(LAYOUT):
        raise ValueError(f"{path}: tables {sorted(tables)} != {sorted(LAYOUT)}")
    defs = []
    for name, (dims, ctype, comment) in LAYOUT.items():
        defs.append(tw.array(name, tables[name][2], dims, ctype, comment))
    header = ["Trained codebooks and designed filters, converted unchanged from the",
              "codebook listing by scripts/gen_codebooks.py. Do not edit by hand."]
    return tw.source_file(header, defs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("listing", help="path of codebooks.txt")
    ap.add_argument("--check", action="store_true",
                    help="compare with the committed file instead of writing it")
    ap.add_argument("--output", default=OUTPUT, help="file to write or check")
    args = ap.parse_args()
    text = generate(args.listing)
    return tw.write_or_check(os.path.normpath(args.output), text, args.check)


if __name__ == "__main__":
    sys.exit(main())
