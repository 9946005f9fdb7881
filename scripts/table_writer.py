"""Helpers shared by the table generators: C++ array formatting and the
write-or-check step."""

import difflib
import sys

PER_LINE = 10

INT_RANGE = {
    "Word16": (-32768, 32767),
    "Word32": (-2147483648, 2147483647),
}


def check_range(name, ctype, values):
    lo, hi = INT_RANGE[ctype]
    for v in values:
        if not lo <= v <= hi:
            raise ValueError(f"{name}: {v} does not fit {ctype}")


def _rows(values, indent):
    pad = " " * indent
    return [pad + ", ".join(str(v) for v in values[i:i + PER_LINE]) + ","
            for i in range(0, len(values), PER_LINE)]


def _nested(values, dims, indent):
    if len(dims) == 1:
        return _rows(values, indent)
    if len(dims) == 2 and dims[1] <= PER_LINE:
        # One row per line.
        pad = " " * indent
        return [pad + "{" + ", ".join(str(v) for v in values[i:i + dims[1]]) + "},"
                for i in range(0, len(values), dims[1])]
    step = len(values) // dims[0]
    lines = []
    for i in range(dims[0]):
        lines.append(" " * indent + "{")
        lines += _nested(values[i * step:(i + 1) * step], dims[1:], indent + 2)
        lines.append(" " * indent + "},")
    return lines


def array(name, values, dims=None, ctype="Word16", comment=None):
    """One 'const ctype name[d0][d1]... = {...};' definition, flat values
    laid out row after row."""
    dims = dims or [len(values)]
    count = 1
    for d in dims:
        count *= d
    if count != len(values):
        raise ValueError(f"{name}: {len(values)} values for shape {dims}")
    check_range(name, ctype, values)
    lines = []
    if comment:
        lines.append(f"// {comment}")
    shape = "".join(f"[{d}]" for d in dims)
    lines.append(f"const {ctype} {name}{shape} = {{")
    lines += _nested(values, dims, 2)
    lines.append("};")
    return "\n".join(lines) + "\n"


def source_file(header_comment, definitions):
    out = [f"// {line}".rstrip() for line in header_comment]
    out.append('#include "tab_ld8a.h"')
    out.append("")
    out.append("namespace brenvo {")
    out.append("")
    out.append("\n".join(definitions).rstrip("\n"))
    out.append("")
    out.append("}  // namespace brenvo")
    return "\n".join(out) + "\n"


def write_or_check(path, text, check):
    """Write text to path, or with check compare instead and return the exit
    status (0 when identical)."""
    if check:
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError as e:
            print(f"{path}: {e}", file=sys.stderr)
            return 1
        if current != text:
            print(f"{path} differs from what the generator makes now:",
                  file=sys.stderr)
            diff = difflib.unified_diff(current.splitlines(), text.splitlines(),
                                        "committed", "generated", lineterm="")
            for line in list(diff)[:40]:
                print(line, file=sys.stderr)
            return 1
        print(f"{path} is up to date")
        return 0
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {path}")
    return 0
