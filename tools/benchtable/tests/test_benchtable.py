"""The goal table: goals read from labels, verdicts from the counters they name."""

import os
import sys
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


if __name__ == "__main__":
    unittest.main()
