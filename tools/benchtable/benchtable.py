#!/usr/bin/env python3
"""Runs every bench_<library> of a build and ends with one table: each benchmark that states a
goal in its label, the figure the goal is about, the goal, and whether the run met it.

    benchtable.py build-bench/bench            # runs bench_* there, prints their output and the table
    benchtable.py --from-json DIR               # the table of JSON results already written to DIR
    benchtable.py --check PROGRAM...            # each program runs all its benchmarks once, shuffled

A goal is read from the label as `goal[:] [COUNTER] OP NUMBER [UNIT]`, OP one of <=, <, >=, >:
"goal: ratio <= 1.5 (a drag over 24 cells)", "goal bare_over_mirror >= 0.5", "goal: >= 20 MB/s".
Without a counter the goal is about `ratio`, or about bytes_per_second when a unit is given. A
label that names a goal in words only ("goal: one update per write") is listed as not measured.

A program that ends with a signal or a status other than 0, or whose report does not parse, gets a
FAILED row of its own; the benchmarks its report holds still get theirs, and the table is printed."""

import argparse
import glob
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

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


def read_report(text):
    """(report, error) of a Google Benchmark JSON report. A report cut short (the program died
    while writing it) or spoilt keeps the benchmarks written whole before the damage; error is
    None when the whole report parsed."""
    try:
        data = json.loads(text)
        if isinstance(data, dict):
            return data, None
        return {"benchmarks": []}, "the report is not a JSON object"
    except ValueError as e:
        error = "broken report (%s)" % e
    decoder = json.JSONDecoder()
    start = re.search(r'"benchmarks"\s*:\s*\[', text)
    found = []
    if start:
        at = start.end()
        while True:
            at = re.compile(r"[\s,]*").match(text, at).end()
            try:
                item, at = decoder.raw_decode(text, at)
            except ValueError:
                break
            if isinstance(item, dict):
                found.append(item)
    return {"benchmarks": found}, error


def program_failure(rc):
    """The verdict text of a program's exit status, None for success."""
    if rc == 0:
        return None
    if rc < 0:
        try:
            return "killed by " + signal.Signals(-rc).name
        except ValueError:
            return "killed by signal %d" % -rc
    return "exited with %d" % rc


def rows_of(results):
    """Table rows (program, benchmark, figure, goal, verdict) of Google Benchmark JSON results;
    a result may carry a "failure" text, which becomes the program's own FAILED row."""
    rows = []
    for program, data in results:
        if data.get("failure"):
            rows.append((program, "(the program)", "", "", "FAILED: " + data["failure"]))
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
    goals = [r for r in rows if r[1] != "(the program)"]
    held = sum(1 for r in goals if r[4] == "met")
    lines.append("%d of %d goals met" % (held, sum(1 for r in goals if r[4] != "not measured")))
    failed = [r[0] for r in rows if r[1] == "(the program)"]
    if failed:
        lines.append("FAILED: " + ", ".join(failed))
    return "\n".join(lines)


def read_result(name, path, failure=None):
    """(name, report) of the JSON file a program wrote, its failure and the report's damage
    joined in the report's "failure"."""
    problems = [failure] if failure else []
    if not os.path.exists(path):
        data = {"benchmarks": []}
        problems.append("no report")
    else:
        with open(path, errors="replace") as f:
            data, error = read_report(f.read())
        if error:
            problems.append(error)
    if problems:
        data["failure"] = "; ".join(problems)
    return name, data


def run_all(bench_dir, out_dir, extra):
    results, failed = [], False
    for program in sorted(glob.glob(os.path.join(bench_dir, "bench_*"))):
        if not os.access(program, os.X_OK) or os.path.isdir(program):
            continue
        name = os.path.basename(program)
        out = os.path.join(out_dir, name + ".json")
        print("==", program, flush=True)
        if os.path.exists(out):
            os.remove(out)  # a report left by an earlier run must not stand for this one
        rc = subprocess.call([program, "--benchmark_out=" + out,
                              "--benchmark_out_format=json"] + extra)
        failure = program_failure(rc)
        if failure:
            print("%s %s" % (name, failure), flush=True)
        result = read_result(name, out, failure)
        failed = failed or "failure" in result[1]
        results.append(result)
    return results, failed


def listed(program):
    """The names of the benchmarks a program lists."""
    out = subprocess.run([program, "--benchmark_list_tests=true"], capture_output=True, text=True,
                         timeout=120)
    return [line for line in out.stdout.splitlines() if line.strip()] if out.returncode == 0 else None


def check(programs, out_dir, extra):
    """Runs each program once with every benchmark it lists, at the smallest time, in a shuffled
    order, all in one process: the benchmarks must not trip over what an earlier one left. Answers
    the number of programs that failed, and prints why."""
    bad = 0
    for program in programs:
        name = os.path.basename(program)
        names = listed(program)
        if not names:
            print("FAILED %s: lists no benchmarks" % name, flush=True)
            bad += 1
            continue
        out = os.path.join(out_dir, name + ".check.json")
        if os.path.exists(out):
            os.remove(out)
        rc = subprocess.call([program, "--benchmark_min_time=0", "--benchmark_min_warmup_time=0",
                              "--benchmark_enable_random_interleaving=true",
                              "--benchmark_out=" + out, "--benchmark_out_format=json"] + extra,
                             stdout=subprocess.DEVNULL)
        _, data = read_result(name, out, program_failure(rc))
        reported = {b.get("run_name", b.get("name")) for b in data["benchmarks"]}
        errors = ["%s: %s" % (b.get("name"), b.get("error_message", ""))
                  for b in data["benchmarks"] if b.get("error_occurred")]
        missing = [n for n in names if n not in reported]
        problems = ([data["failure"]] if data.get("failure") else []) + errors
        if missing:
            problems.append("not run: " + ", ".join(missing[:10]) + (" ..." if len(missing) > 10 else ""))
        if problems:
            print("FAILED %s: %s" % (name, "; ".join(problems)), flush=True)
            bad += 1
        else:
            print("ok %s: %d benchmarks in one process" % (name, len(names)), flush=True)
    return bad


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bench_dir", nargs="?", help="the folder of the bench_* programs")
    ap.add_argument("--from-json", metavar="DIR", help="read DIR/bench_*.json instead of running")
    ap.add_argument("--out", default=None, help="where the JSON results go (default: bench_dir)")
    ap.add_argument("--check", nargs="+", metavar="PROGRAM",
                    help="run each program's benchmarks once, shuffled, in one process")
    args, extra = ap.parse_known_args(argv)
    if args.check:
        if args.out:
            return 1 if check(args.check, args.out, extra) else 0
        # The reports are read and dropped: their folder goes with the run.
        with tempfile.TemporaryDirectory(prefix="benchcheck") as out:
            return 1 if check(args.check, out, extra) else 0
    if args.from_json:
        results = [read_result(os.path.basename(path)[:-5], path)
                   for path in sorted(glob.glob(os.path.join(args.from_json, "bench_*.json")))]
        failed = any("failure" in data for _, data in results)
    elif args.bench_dir:
        results, failed = run_all(args.bench_dir, args.out or args.bench_dir, extra)
    else:
        ap.error("name the folder of the benchmarks or --from-json DIR")
    print()
    print(table(rows_of(results)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
