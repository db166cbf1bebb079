#!/usr/bin/env python3
"""Times `vostrel check` and `vostrel relations` on generated configurations
of growing size, to show that both grow linearly with the file.

Three shapes, each at several sizes:
  contexts   N contexts of one relation each ("C0000001\\Krovak_FiLambda")
  same-code  N relation keys of one context whose names give one code
             ("T\\Krovak_FiLambda_00001": names only have to begin with
             the system words), so check warns of one group of N
  models     N Helmert models and N relations whose step names a model that
             is not loaded, so check explains N drops, each naming models

Beside them, "load" is the tool attaching the library over the same file
and converting nothing (`convert` with empty input): the library's own
load, which check and relations cannot be faster than.

For each run: the wall time (best of --repeat runs), the peak resident size
of the tool and the size of what it wrote. Run from the top of the tree:

    python3 bench/tool_scaling.py build/native/bin/vostrel [--repeat 3] [--markdown]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

DATA = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data"
MODELS = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Transformation"
HELMERT = "6378137,6356752.314245,6377397.155,6356078.962818,-570.8,-85.7,-462.8,-3.56,-4.998,-1.587,-5.261"


def contexts_file(n):
    lines = ["REGEDIT4", ""]
    for i in range(n):
        lines += ["[%s\\C%07d\\Krovak_FiLambda]" % (DATA, i), '"1"="Special,Krovak_FiLambda"', ""]
    return "\n".join(lines) + "\n"


def same_code_file(n):
    lines = ["REGEDIT4", ""]
    for i in range(n):
        lines += ["[%s\\T\\Krovak_FiLambda_%05d]" % (DATA, i), '"1"="Special,Krovak_FiLambda"', ""]
    return "\n".join(lines) + "\n"


def models_file(n):
    lines = ["REGEDIT4", "", "[%s\\Helmert]" % MODELS]
    lines += ['"M%05d"="%s"' % (i, HELMERT) for i in range(n)]
    lines.append("")
    for i in range(n):
        lines += ["[%s\\T\\FiLambda_Krovak_%05d]" % (DATA, i), '"1"="Helmert,Missing"',
                  '"2"="Special,FiLambda_Krovak"', ""]
    # One relation that loads, for the "load" command to convert along.
    lines += ["[%s\\T\\Krovak_FiLambda]" % DATA, '"1"="Special,Krovak_FiLambda"', ""]
    return "\n".join(lines) + "\n"


# Each shape with its sizes and the context of a relation Krovak_FiLambda that loads.
SHAPES = [
    ("contexts", contexts_file, [1000, 10000, 100000], "C0000000"),
    ("same-code keys", same_code_file, [4000, 20000, 100000], "T"),
    ("models and missing-model relations", models_file, [3000, 15000, 30000], "T"),
]


def run_once(tool, args, out_path, input_path=os.devnull):
    """Runs the tool once; returns (seconds, peak RSS in kB, bytes written).

    The peak comes from /usr/bin/time, whose own small process is what the
    tool's process starts as (a child of this script would count the
    script's memory from before its exec)."""
    usage_path = out_path + ".usage"
    with open(out_path, "wb") as out, open(input_path, "rb") as stdin:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", usage_path, tool] + args, stdin=stdin,
                                 stdout=out, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit("%s %s: exit status %d" % (tool, " ".join(args), status))
    with open(usage_path) as usage:
        rss = int(usage.read().split()[-1])
    return seconds, rss, os.path.getsize(out_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--markdown", action="store_true", help="print a Markdown table")
    options = parser.parse_args()
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for shape, make, sizes, context in SHAPES:
            for n in sizes:
                path = os.path.join(work, "config.reg")
                with open(path, "w", encoding="ascii") as f:
                    f.write(make(n))
                file_size = os.path.getsize(path)
                commands = (
                    ("load", ["--registry", path, "convert", "--context", context, "Krovak", "FiLambda"]),
                    ("check", ["check", path]),
                    ("relations", ["--registry", path, "relations"]),
                )
                for command, args in commands:
                    runs = [run_once(options.tool, args, os.path.join(work, "out")) for _ in range(options.repeat)]
                    seconds = min(r[0] for r in runs)
                    rss = max(r[1] for r in runs)
                    written = runs[0][2]
                    rows.append((shape, n, file_size, command, seconds, rss, written))
                    if not options.markdown:
                        print("%-36s %7d  %9d B  %-9s %8.3f s  %8d kB  %11d B written"
                              % (shape, n, file_size, command, seconds, rss, written), flush=True)
    if options.markdown:
        print("| shape | n | file | command | time | peak RSS | written |")
        print("|---|---:|---:|---|---:|---:|---:|")
        for shape, n, file_size, command, seconds, rss, written in rows:
            print("| %s | %d | %.1f MB | %s | %.3f s | %.1f MB | %d B |"
                  % (shape, n, file_size / 1e6, command, seconds, rss / 1024.0, written))


if __name__ == "__main__":
    main()
