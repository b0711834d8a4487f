#!/usr/bin/env python3
"""Runs every bench_<library> of a build and ends with one table: each benchmark that states a
goal in its label, the figure the goal is about, the goal, and whether the run met it.

    benchtable.py build-bench/bench            # runs bench_* there, prints their output and the table
    benchtable.py --from-json DIR               # the table of JSON results already written to DIR

A goal is read from the label as `goal[:] [COUNTER] OP NUMBER [UNIT]`, OP one of <=, <, >=, >:
"goal: ratio <= 1.5 (a drag over 24 cells)", "goal bare_over_mirror >= 0.5", "goal: >= 20 MB/s".
Without a counter the goal is about `ratio`, or about bytes_per_second when a unit is given. A
label that names a goal in words only ("goal: one update per write") is listed as not measured."""

import argparse
import glob
import json
import os
import re
import subprocess
import sys

GOAL = re.compile(r"goal:?\s+(?:([A-Za-z_][A-Za-z0-9_]*)\s+)?(<=|<|>=|>)\s*([0-9]+(?:\.[0-9]+)?)"
                  r"\s*(MB/s|GB/s|KB/s)?")
UNITS = {"KB/s": 1e3, "MB/s": 1e6, "GB/s": 1e9}


def parse_goal(label):
    """(counter, op, number, unit) of the label's goal, None without a goal, or the text of a
    goal stated in words."""
    if not label or "goal" not in label:
        return None
    if re.search(r"\bno goal\b", label):
        return None
    m = GOAL.search(label)
    if not m:
        return label[label.index("goal"):]
    counter, op, number, unit = m.groups()
    if unit:
        counter = counter or "bytes_per_second"
    return (counter or "ratio", op, float(number), unit or "")


def met(value, op, number):
    return {"<=": value <= number, "<": value < number, ">=": value >= number,
            ">": value > number}[op]


def rows_of(results):
    """Table rows (program, benchmark, figure, goal, verdict) of Google Benchmark JSON results."""
    rows = []
    for program, data in results:
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            goal = parse_goal(b.get("label", ""))
            if goal is None:
                continue
            name = b.get("name", "?")
            if b.get("error_occurred"):
                rows.append((program, name, "error", "", "FAILED: " + b.get("error_message", "")))
                continue
            if isinstance(goal, str):
                rows.append((program, name, "", goal, "not measured"))
                continue
            counter, op, number, unit = goal
            value = b.get(counter)
            want = ("%s %s %g %s" % (counter, op, number, unit)).rstrip()
            if value is None:
                rows.append((program, name, "missing", want, "FAILED: no " + counter))
                continue
            figure = value / UNITS.get(unit, 1.0)
            rows.append((program, name, "%.3g" % figure, want,
                         "met" if met(figure, op, number) else "NOT MET"))
    return rows


def table(rows):
    head = ("program", "benchmark", "figure", "goal", "verdict")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(5)]
    lines = ["  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
             for r in [head] + rows]
    held = sum(1 for r in rows if r[4] == "met")
    lines.append("%d of %d goals met" % (held, sum(1 for r in rows if r[4] != "not measured")))
    return "\n".join(lines)


def run_all(bench_dir, out_dir, extra):
    results, failed = [], False
    for program in sorted(glob.glob(os.path.join(bench_dir, "bench_*"))):
        if not os.access(program, os.X_OK) or os.path.isdir(program):
            continue
        name = os.path.basename(program)
        out = os.path.join(out_dir, name + ".json")
        print("==", program, flush=True)
        rc = subprocess.call([program, "--benchmark_out=" + out,
                              "--benchmark_out_format=json"] + extra)
        if rc != 0:
            print("%s exited with %d" % (name, rc), flush=True)
            failed = True
        if os.path.exists(out):
            with open(out) as f:
                results.append((name, json.load(f)))
    return results, failed


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bench_dir", nargs="?", help="the folder of the bench_* programs")
    ap.add_argument("--from-json", metavar="DIR", help="read DIR/bench_*.json instead of running")
    ap.add_argument("--out", default=None, help="where the JSON results go (default: bench_dir)")
    args, extra = ap.parse_known_args(argv)
    if args.from_json:
        results = []
        for path in sorted(glob.glob(os.path.join(args.from_json, "bench_*.json"))):
            with open(path) as f:
                results.append((os.path.basename(path)[:-5], json.load(f)))
        failed = False
    elif args.bench_dir:
        results, failed = run_all(args.bench_dir, args.out or args.bench_dir, extra)
    else:
        ap.error("name the folder of the benchmarks or --from-json DIR")
    print()
    print(table(rows_of(results)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
