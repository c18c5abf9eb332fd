"""mirovant-id gives mirovant's answers: for every snippet of
fixtures/snippets.txt (real texts of 100 to 1000 bytes) and for the README's
example, the language and the score by the geometrical average, by n = 1 and
by n = 2 are the same, read from mirovant's report and from mirovant-id's
TSV, with every snippet a file and with all of them as lines. The README
shows what the two programs print for its example.

Run by CTest with MIROVANT and MIROVANT_ID set to the programs and
MIROVANT_SOURCE to the source tree; the shipped languages are used.
"""

import os
import re
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

SOURCE = Path(os.environ.get("MIROVANT_SOURCE", Path(__file__).resolve().parents[2]))
LANGUAGES = SOURCE / "languages"
MIROVANT = str(Path(os.environ.get("MIROVANT", SOURCE / "build" / "mirovant")).resolve())
MIROVANT_ID = str(Path(os.environ.get("MIROVANT_ID", SOURCE / "build" / "mirovant-id")).resolve())

REPORT = re.compile(
    rb" correlation \[n = 1\] = +(\S+) identified as ([^\r]*)\r\n"
    rb" correlation \[n = 2\] = +(\S+) identified as ([^\r]*)\r\n"
    rb" geometrical average = +(\S+) identified as ([^\r]*)\r\n")


def legacy_answer(path):
    """(average language, score, n = 1 language, score, n = 2 language, score)."""
    run = subprocess.run([MIROVANT, str(path)], cwd=LANGUAGES, capture_output=True, check=True)
    m = REPORT.search(run.stdout)
    if m is None:
        raise AssertionError(f"no report for {path}: {run.stdout[-300:]!r}")
    return (m[6], m[5], m[2], m[1], m[4], m[3])


def id_answers(args, stdin=None):
    run = subprocess.run([MIROVANT_ID, "--method", "profile", "--all", "--languages", str(LANGUAGES)] + args,
                         input=stdin, capture_output=True, check=True)
    answers = []
    for line in run.stdout.split(b"\n")[:-1]:
        fields = line.split(b"\t")
        answers.append((fields[0], tuple(fields[1:7])))
    return answers


class Exactness(unittest.TestCase):
    def test_snippets_and_the_example(self):
        snippets = (Path(__file__).parent / "fixtures" / "snippets.txt").read_bytes().split(b"\n")[:-1]
        self.assertGreaterEqual(len(snippets), 300)
        with tempfile.TemporaryDirectory() as scratch:
            files = []
            for i, snippet in enumerate(snippets):
                path = Path(scratch) / f"snippet{i:03}.txt"
                path.write_bytes(snippet)
                files.append(path)
            example = Path(scratch) / "sample.txt"
            example.write_bytes((SOURCE / "examples" / "sample.txt").read_bytes())
            files.append(example)

            with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
                expected = list(pool.map(legacy_answer, files))

            by_file = id_answers([str(p) for p in files])
            self.assertEqual([name for name, _ in by_file], [str(p).encode() for p in files])
            by_line = id_answers(["--lines", "-"], stdin=b"\n".join(snippets) + b"\n")
            self.assertEqual(len(by_line), len(snippets))

            differ = [(files[i].name, expected[i], got) for i, (_, got) in enumerate(by_file)
                      if got != expected[i]]
            self.assertEqual(differ, [])
            differ = [(i + 1, expected[i], got) for i, (_, got) in enumerate(by_line) if got != expected[i]]
            self.assertEqual(differ, [])
            # The snippets are not all one language: the comparison is of
            # real answers.
            self.assertGreater(len({answer[0] for answer in expected}), 40)

    def test_the_readme_shows_what_the_programs_print(self):
        # The README's example output (and doc/mirovant.md's block) goes
        # stale whenever the shipped profiles are made again: it must be
        # what the two programs print.
        readme = (SOURCE / "README.md").read_text(encoding="utf-8") + \
            (SOURCE / "doc" / "mirovant.md").read_text(encoding="utf-8")
        with tempfile.TemporaryDirectory() as scratch:
            sample = Path(scratch) / "sample.txt"  # mirovant writes its profile beside it
            sample.write_bytes((SOURCE / "examples" / "sample.txt").read_bytes())
            run = subprocess.run([MIROVANT, str(sample)], cwd=LANGUAGES, capture_output=True, check=True)
        printed = run.stdout.decode("utf-8").replace("\r\n", "\n")
        for block in (r"\nBest solution \(\d+ tested\):\n(?:.*\n){3}", r"\nEnglish:\n(?:.*\n){3}"):
            shown = re.search(block, readme)
            self.assertIsNotNone(shown, f"no {block!r} in the README")
            self.assertEqual(shown[0], re.search(block, printed)[0])
        tsv = subprocess.run([MIROVANT_ID, "--all", "--languages", str(LANGUAGES), "examples/sample.txt"],
                             cwd=SOURCE, capture_output=True, check=True).stdout.decode("utf-8")
        self.assertIn("\n" + tsv, readme)

if __name__ == "__main__":
    unittest.main()
