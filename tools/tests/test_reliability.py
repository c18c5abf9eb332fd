"""tools/reliability searches bars for mirovant-id's reliability rule by
running the rule itself; these tests hold the two to one rule: the same bars,
and the same marks on real answers.

Needs mirovant-id (build/mirovant-id, or $MIROVANT_ID)."""
import json
import os
import re
import runpy
import subprocess
import types
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
PROGRAM = Path(os.environ.get("MIROVANT_ID", REPO / "build" / "mirovant-id"))


def load_tool():
    return types.SimpleNamespace(**runpy.run_path(str(REPO / "tools" / "reliability"), run_name="reliability_tool"))


def engine_constant(name):
    source = (REPO / "engine" / "identify.cc").read_text(encoding="utf-8")
    match = re.search(r"constexpr [\w: ]+ " + name + r" = ([0-9.]+)L?;", source)
    if match is None:
        raise AssertionError(f"{name} not found in engine/identify.cc")
    return float(match.group(1))


class OneRule(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = load_tool()

    def test_same_bars(self):
        rule = self.tool.RULE
        self.assertEqual(rule["bytes"], engine_constant("kReliableBytes"))
        self.assertEqual(rule["score"], engine_constant("kReliableScore"))
        self.assertEqual(rule["lead"], engine_constant("kReliableLead"))
        self.assertEqual(self.tool.LEAD_BYTES, engine_constant("kLeadBytes"))
        self.assertEqual(self.tool.NGRAM_SHARE, engine_constant("kNgramReliableShare"))

    @unittest.skipUnless(PROGRAM.exists(), "mirovant-id is not built")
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
        both = 0
        for text, result in zip(texts, results):
            row = self.tool.Row(0, len(text.encode("utf-8")), result, True, 0, "", "")
            with self.subTest(text=text):
                self.assertEqual(self.tool.reliable(self.tool.RULE, row), result["reliable"])
            both += result["reliable"]
        # Both outcomes are met, so the comparison says something.
        self.assertGreater(both, 0)
        self.assertLess(both, len(texts))


if __name__ == "__main__":
    unittest.main()
