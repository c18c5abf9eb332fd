"""Tests of the language tools.  Run: python3 -m unittest discover tools/tests

The tests that need the mirovant binary (build/mirovant, or $MIROVANT) are
skipped when it is not there.
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOOLS))
import langdata  # noqa: E402

PROGRAM = Path(os.environ.get("MIROVANT", langdata.DEFAULT_PROGRAM))


REPORT = (
    "\r\nMirovant syntax: mirovant.exe [input_file] [>output_file]\r\n"
    "Running Mirovant ...\r\n\r\n"
    "Serbian (Latin):\r\n correlation [n = 1] = 0.91000\r\n"
    " correlation [n = 2] = 0.70000\r\n geometrical average = 0.80000\r\n"
    "The file x.lng does not exist! Testing for Czech skipped.\r\n"
    "\r\nBest solution (2 tested):\r\n"
    " correlation [n = 1] = 0.99072 identified as Scottish Gaelic\r\n"
    " correlation [n = 2] = 0.91633 identified as Serbian (Latin)\r\n"
    " geometrical average = 0.95280 identified as Scottish Gaelic\r\n\r\n")
NO_DATA = ("\r\nThere are no valid data in MIROVANT.LST! "
           "Add, update or uncomment some lines.\r\n")


class Summaries(unittest.TestCase):
    def summarize(self, *args, stdin=""):
        return subprocess.run([sys.executable, str(TOOLS / "summarize"), *args],
                              input=stdin.encode(), capture_output=True)

    def test_report_from_stdin(self):
        result = self.summarize(stdin=REPORT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode(),
                         "-\tScottish Gaelic\t0.99072\tSerbian (Latin)\t0.91633"
                         "\tScottish Gaelic\t0.95280\n")

    def test_report_files_and_a_report_without_answer(self):
        with tempfile.TemporaryDirectory() as work:
            good, empty = Path(work, "a b.txt.out"), Path(work, "c.out")
            good.write_text(REPORT, newline="")
            empty.write_text(NO_DATA, newline="")
            result = self.summarize(str(good), str(empty))
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.decode().splitlines()
        self.assertEqual([l.split("\t")[0] for l in lines],
                         [str(Path(work, "a b.txt")), str(Path(work, "c"))])
        self.assertEqual(len(lines[0].split("\t")), 7)
        self.assertIn(b"no answer", result.stderr)

    def test_help_gives_the_usage(self):
        result = self.summarize("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"usage: summarize"), result.stdout)
        self.assertIn(b"--header", result.stdout)
        self.assertEqual(result.stderr, b"")
        unknown = self.summarize("--bogus")
        self.assertEqual(unknown.returncode, 2)
        self.assertNotIn(b"Traceback", unknown.stderr)

    def test_says_why_a_report_has_no_answer(self):
        start = "\r\nMirovant syntax: mirovant.exe [input_file] [>output_file]\r\n"
        banner = start + "Running Mirovant ...\r\n\r\n"
        cases = [
            ("", "the report is empty"),
            ("hello\n", "not a mirovant report"),
            (start, "more than one argument"),
            (banner + "The file x.txt does not exist! Program halted.\r\n",
             "the sample x.txt does not exist"),
            (banner + "Extensions DAT and LNG are reserved for the output! "
             "Halting.\r\n", ".dat or .lng"),
            (banner + "Length of data series must not be less than 2! Halting.\r\n",
             "empty or holds only blanks"),
            (banner + "Character occurrence count overflow at N=131070! Use a "
             "smaller file. Halting.\r\n", "more than 65535 times"),
            (banner + "Runtime error 106 at BA49:0057.\r\n",
             "run-time error 106 at BA49:0057 (invalid numeric format"),
            (REPORT[:REPORT.index("Best")] + "Runtime error 101 at 0001:0002.\r\n",
             "run-time error 101 at 0001:0002 (disk write error)"),
            (banner + "The file a.lng does not exist! Testing for A skipped.\r\n"
             "The file b.lng does not exist! Testing for B skipped.\r\n"
             + NO_DATA, "none of the 2 listed profiles exists (the first: a.lng)"),
            (banner + NO_DATA, "mirovant.lst lists no profile"),
            (REPORT[:REPORT.index("Best")], "ends before the answer"),
            (REPORT[:REPORT.index(" geometrical average = 0.95280")],
             "the answer is incomplete"),
        ]
        for report, reason in cases:
            with self.subTest(reason=reason):
                result = self.summarize(stdin=report)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"-\n")
                [message] = result.stderr.decode().splitlines()
                self.assertTrue(message.startswith("summarize: no answer in -: "))
                self.assertIn(reason, message)

    def test_folder_gives_every_report_below_it(self):
        with tempfile.TemporaryDirectory() as work:
            Path(work, "b", "c").mkdir(parents=True)
            Path(work, "d.txt.out").mkdir()  # a folder, not a report
            for name in ("z.txt.out", "b/a.txt.out", "b/c/y.txt.out"):
                Path(work, name).write_text(REPORT, newline="")
            Path(work, "b", "notes.txt").write_text("not a report")
            result = self.summarize(work, str(Path(work, "missing.out")))
        self.assertEqual(result.returncode, 1)
        labels = [l.split("\t")[0] for l in result.stdout.decode().splitlines()]
        self.assertEqual(labels, [str(Path(work, n)) for n in
                                  ("b/a.txt", "b/c/y.txt", "z.txt", "missing")])
        self.assertEqual(result.stderr.decode(),
                         f"summarize: cannot read {Path(work, 'missing.out')}: "
                         "No such file or directory\n")

    @unittest.skipUnless(PROGRAM.is_file(), f"no {PROGRAM}")
    def test_reasons_match_the_program_messages(self):
        with tempfile.TemporaryDirectory() as work:
            Path(work, "blank.txt").write_bytes(b" \t\r\n")
            Path(work, "bad.lng").write_bytes(b"\r\n" * 15 + b"x\r\n")
            Path(work, "sample.txt").write_bytes(
                (langdata.REPO / "examples" / "sample.txt").read_bytes())
            runs = [(["missing"], "", "does not exist"),
                    (["blank.txt"], "", "empty or holds only blanks"),
                    (["sample.txt"], "", "lists no profile"),
                    (["sample.txt"], "X nope.lng\n", "(the first: nope.lng)"),
                    (["sample.txt"], "Bad bad.lng\n", "run-time error 106"),
                    (["a", "b"], "", "more than one argument")]
            for args, listed, reason in runs:
                with self.subTest(reason=reason):
                    Path(work, "mirovant.lst").write_text(listed)
                    report = subprocess.run([str(PROGRAM.resolve()), *args],
                                            cwd=work, capture_output=True).stdout
                    result = self.summarize(stdin=report.decode("latin-1"))
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(reason, result.stderr.decode())

    def test_incomplete_answer_block_is_an_error(self):
        cut = REPORT[:REPORT.index(" geometrical average = 0.95280")]
        with self.assertRaises(ValueError):
            list(langdata.best_answers(cut))


if __name__ == "__main__":
    unittest.main()
