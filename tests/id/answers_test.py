#!/usr/bin/env python3
"""mirovant-id's answers on a table of texts, by both methods, in every
output form, against the answers it gave when they were last meant to
change (tests/id/fixtures/answers, written by this script with --write: do
that only for a change of the output that is intended, and read the diff).

Environment: MIROVANT_ID (the program), MIROVANT_SOURCE (the source tree).
"""
import os
import subprocess
import sys
import unittest

SOURCE = os.environ.get("MIROVANT_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAM = os.environ.get("MIROVANT_ID", "mirovant-id")
FIXTURES = os.path.join(SOURCE, "tests", "id", "fixtures")
ANSWERS = os.path.join(FIXTURES, "answers")

EDGES = "tests/id/fixtures/edge_lines.txt"
SNIPPETS = "tests/id/fixtures/snippets.txt"
SAMPLE = "examples/sample.txt"

# name: arguments after the method
CASES = {
    "lines.json": ["--lines", "--all", "--top", "2", "--format", "json", EDGES, SNIPPETS],
    "lines.tsv": ["--lines", "--all", "--top", "2", EDGES, SNIPPETS],
    # The bytes as they are: line 6 of the edges begins with the mark of
    # UTF-16, and is read as UTF-16 without --raw.
    "lines-raw.json": ["--raw", "--lines", "--all", "--top", "2", "--format", "json", EDGES, SNIPPETS],
    "lines-plain.tsv": ["--lines", EDGES],
    "files.tsv": ["--top", "3", SAMPLE, EDGES, "missing.txt"],
    "files.json": ["--format", "json", "--top", "3", "--all", SAMPLE, EDGES, "missing.txt"],
    "stdin.tsv": ["--reliable-only", "-"],
}
STDIN = {"stdin.tsv": b"Ceci est une phrase en fran\xc3\xa7ais, assez longue pour qu'on s'y fie.\n"}


def run(method, name):
    args = [PROGRAM, "--method", method, "--languages", os.path.join(SOURCE, "languages")] + CASES[name]
    done = subprocess.run(args, cwd=SOURCE, input=STDIN.get(name, b""), capture_output=True)
    return b"status %d\n--- stdout\n%s--- stderr\n%s" % (done.returncode, done.stdout, done.stderr)


class AnswersAsBefore(unittest.TestCase):
    def test_every_case(self):
        for method in ("ngram", "profile"):
            for name in CASES:
                with self.subTest(method=method, case=name):
                    with open(os.path.join(ANSWERS, method + "." + name), "rb") as f:
                        expected = f.read()
                    self.assertEqual(run(method, name).decode("utf-8", "replace"),
                                     expected.decode("utf-8", "replace"))


if __name__ == "__main__":
    if sys.argv[1:] == ["--write"]:
        for method in ("ngram", "profile"):
            for name in CASES:
                with open(os.path.join(ANSWERS, method + "." + name), "wb") as f:
                    f.write(run(method, name))
        sys.exit(0)
    unittest.main()
