"""tools/reliability searches bars for mirovant-id's reliability rule by
asking the library's rule (the Python module's mirovant.reliability); these
tests check that the rule it asks marks real answers as mirovant-id does.

Needs mirovant-id and the Python module (build/mirovant-id and build/python,
or $MIROVANT_ID and $MIROVANT_PYTHON)."""
import json
import os
import runpy
import subprocess
import types
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
PROGRAM = Path(os.environ.get("MIROVANT_ID", REPO / "build" / "mirovant-id"))
MODULE = Path(os.environ.get("MIROVANT_PYTHON", REPO / "build" / "python"))


def load_tool():
    return types.SimpleNamespace(**runpy.run_path(str(REPO / "tools" / "reliability"), run_name="reliability_tool"))


@unittest.skipUnless(PROGRAM.exists(), "mirovant-id is not built")
@unittest.skipUnless((MODULE / "mirovant").is_dir(), "the Python module is not built")
class OneRule(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = load_tool()
        cls.rules = cls.tool.use_module(MODULE)

    def test_same_marks_on_real_answers(self):
        # Snippets of many languages, cut to lengths around the rule's bars.
        lines = (REPO / "tests" / "id" / "fixtures" / "snippets.txt").read_bytes().splitlines()
        texts = [line[:length].decode("utf-8", "ignore").strip() for line in lines[::4]
                 for length in (20, 30, 60, 120, 300)]
        texts = [t for t in texts if t]
        run = subprocess.run([str(PROGRAM), "--languages", str(REPO / "languages"), "--method", "profile",
                              "--lines", "--top", "2", "--format", "json"],
                             input="\n".join(texts) + "\n", capture_output=True, text=True, check=True)
        results = [json.loads(line) for line in run.stdout.splitlines()]
        self.assertEqual(len(results), len(texts))
        rule = self.rules.profile_rule()
        both = 0
        for text, result in zip(texts, results):
            row = self.tool.Row(0, len(text.encode("utf-8")), result, True, 0, "", "", rule)
            with self.subTest(text=text):
                self.assertEqual(self.tool.reliable(rule, row), result["reliable"])
            both += result["reliable"]
        # Both outcomes are met, so the comparison says something.
        self.assertGreater(both, 0)
        self.assertLess(both, len(texts))

    def test_other_bars_change_the_marks(self):
        # The tool's trial bars reach the library's rule: a row the rule
        # marks loses its mark under a higher bar of each kind.
        rule = self.rules.profile_rule()
        result = {"candidates": [{"score": 0.8, "language": "a"}, {"score": 0.6, "language": "b"}],
                  "reliable": True}
        row = self.tool.Row(0, 300, result, True, 0, "", "", rule)
        self.assertTrue(self.tool.reliable(rule, row))
        for bars in ({"min_bytes": 301}, {"min_score": 0.81}, {"min_lead": 0.21}):
            with self.subTest(bars=bars):
                self.assertFalse(self.tool.reliable(self.tool.with_bars(rule, **bars), row))
        self.assertFalse(self.tool.reliable(rule, row, lead=0.21))


if __name__ == "__main__":
    unittest.main()
