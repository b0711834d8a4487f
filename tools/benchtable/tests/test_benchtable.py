"""The goal table: goals read from labels, verdicts from the counters they name."""

import contextlib
import io
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchtable  # noqa: E402


class Goals(unittest.TestCase):
    def test_labels(self):
        cases = [
            ("goal: ratio <= 1.5 (a drag over 24 cells)", ("ratio", "<=", 1.5, "")),
            ("goal ratio <= 1.2", ("ratio", "<=", 1.2, "")),
            ("goal bare_over_mirror >= 0.5, a few allocs_per_object",
             ("bare_over_mirror", ">=", 0.5, "")),
            ("64 compares per iteration; goal ratio <= 1.0", ("ratio", "<=", 1.0, "")),
            ("goal: >= 20 MB/s", ("bytes_per_second", ">=", 20.0, "MB/s")),
            ("goal: <= 2", ("ratio", "<=", 2.0, "")),
            ("goal: one update per write", "goal: one update per write"),
            ("no goal of its own", None),
            ("64 compares per iteration; no goal", None),
            ("", None),
            ("10,000 rows", None),
        ]
        for label, want in cases:
            with self.subTest(label=label):
                self.assertEqual(benchtable.parse_goal(label), want)

    def test_verdicts(self):
        data = {"benchmarks": [
            {"name": "A", "label": "goal: ratio <= 1.5", "ratio": 1.4},
            {"name": "B", "label": "goal: ratio <= 1.5", "ratio": 1.6},
            {"name": "C", "label": "goal bare_over_mirror >= 0.5", "bare_over_mirror": 0.5},
            {"name": "D", "label": "goal: >= 20 MB/s", "bytes_per_second": 19.9e6},
            {"name": "E", "label": "goal: ratio <= 2"},
            {"name": "F", "label": "goal: ratio <= 2", "error_occurred": True,
             "error_message": "sides disagree"},
            {"name": "G", "label": "goal: one update per write"},
            {"name": "H", "label": "no goal", "ratio": 9},
            {"name": "I_mean", "run_type": "aggregate", "aggregate_name": "mean",
             "label": "goal: ratio <= 2", "ratio": 1},
        ]}
        rows = benchtable.rows_of([("bench_x", data)])
        verdicts = {r[1]: r[4] for r in rows}
        self.assertEqual(verdicts, {"A": "met", "B": "NOT MET", "C": "met", "D": "NOT MET",
                                    "E": "FAILED: no ratio", "F": "FAILED: sides disagree",
                                    "G": "not measured"})
        text = benchtable.table(rows)
        self.assertTrue(text.endswith("2 of 6 goals met"))
        self.assertRegex(text, r"D +19.9 +bytes_per_second >= 20 MB/s +NOT MET")


# A benchmark program's stand-in: writes its report's start and one whole benchmark, then ends as
# told (a signal or a status) before the report is finished.
FAKE = textwrap.dedent("""\
    #!%s
    import os, signal, sys
    out = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--benchmark_out=")][0]
    with open(out, "w") as f:
        f.write('{"context": {}, "benchmarks": [\\n'
                '{"name": "Whole", "label": "goal: ratio <= 2", "ratio": 1.5},\\n'
                '{"name": "Cut", "label": "goal: ratio <= 2", "rat')
    %s
    """)


class Failures(unittest.TestCase):
    def run_fake(self, ending, whole=False):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "bench_fake")
            with open(program, "w") as f:
                f.write(FAKE % (sys.executable, ending))
                if whole:
                    f.write("with open(out, 'w') as f:\n"
                            "    f.write('{\"benchmarks\": [{\"name\": \"Whole\", "
                            "\"label\": \"goal: ratio <= 2\", \"ratio\": 1.5}]}')\n")
            os.chmod(program, 0o755)
            # A report of an earlier run must not stand for this one.
            with open(os.path.join(folder, "bench_fake.json"), "w") as f:
                f.write('{"benchmarks": [{"name": "Old", "label": "goal: ratio <= 2", "ratio": 1}]}')
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = benchtable.main([folder])
            return status, printed.getvalue()

    def test_crash_is_a_failed_row_beside_what_was_reported(self):
        status, text = self.run_fake("os.kill(os.getpid(), signal.SIGSEGV)")
        self.assertEqual(status, 1)
        self.assertRegex(text, r"bench_fake +\(the program\) +FAILED: killed by SIGSEGV; broken report")
        self.assertRegex(text, r"bench_fake +Whole +1.5 +ratio <= 2 +met")
        self.assertNotIn("Old", text)
        self.assertNotIn("Cut", text)
        self.assertTrue(text.rstrip().endswith("1 of 1 goals met\nFAILED: bench_fake"), text)

    def test_status_and_broken_report(self):
        status, text = self.run_fake("sys.exit(3)")
        self.assertEqual(status, 1)
        self.assertIn("FAILED: exited with 3; broken report", text)
        self.assertRegex(text, r"Whole +1.5")

    def test_a_whole_run_has_no_failed_row(self):
        status, text = self.run_fake("", whole=True)
        self.assertEqual(status, 0)
        self.assertNotIn("FAILED", text)
        self.assertTrue(text.rstrip().endswith("1 of 1 goals met"), text)

    def test_reports_read(self):
        cases = [
            ('{"benchmarks": [{"name": "A"}]}', ["A"], False),
            ('{"context": {}, "benchmarks": [{"name": "A"}, {"name": "B", "x": [1, 2]}, {"na',
             ["A", "B"], True),
            ('{"context": {}, "benchmarks": [', [], True),
            ("", [], True),
            ("[1, 2]", [], True),
        ]
        for text, names, broken in cases:
            with self.subTest(text=text):
                data, error = benchtable.read_report(text)
                self.assertEqual([b["name"] for b in data["benchmarks"]], names)
                self.assertEqual(error is not None, broken)


if __name__ == "__main__":
    unittest.main()
