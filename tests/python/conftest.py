"""What the tests of the Python package share: the program mirovant-id to
hold the module to, the fixture texts, and identifiers by each method.

Environment (set by CTest): PYTHONPATH (the build's python folder),
MIROVANT_ID (the program), MIROVANT_SOURCE (the source tree),
MIROVANT_NUMBER_PROBE (the number-text probe, for the score's text).
"""
import json
import os
import subprocess
from pathlib import Path

import pytest

import mirovant
from mirovant.corpus import split_lines

SOURCE = Path(os.environ.get("MIROVANT_SOURCE", Path(__file__).resolve().parents[2]))
PROGRAM = os.environ.get("MIROVANT_ID", "mirovant-id")
PROGRAM = os.path.abspath(PROGRAM) if os.sep in PROGRAM else PROGRAM
FIXTURES = SOURCE / "tests" / "id" / "fixtures"
# Empty, blank, binary, CR LF, tab and backslash, many scripts; then 560
# lines of real text.
TEXT_FILES = [FIXTURES / "edge_lines.txt", FIXTURES / "snippets.txt"]
METHODS = ["default", "profile"]


def method_args(method):
    """mirovant-id's options for a method of the module."""
    return [] if method == "default" else ["--method", method]


def run_program(*args, stdin=b""):
    """mirovant-id's standard output and exit status."""
    done = subprocess.run([PROGRAM, *map(str, args)], input=stdin, capture_output=True, check=False)
    return done.stdout, done.returncode


def program_json(*args, stdin=b""):
    out, _ = run_program("--format", "json", *args, stdin=stdin)
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


@pytest.fixture(scope="session")
def texts():
    """The fixture lines, as mirovant-id --lines reads them."""
    lines = []
    for path in TEXT_FILES:
        lines += split_lines(path.read_bytes())[0]
    return lines


@pytest.fixture(scope="session")
def text_file(tmp_path_factory, texts):
    path = tmp_path_factory.mktemp("texts") / "texts.txt"
    path.write_bytes(b"\n".join(texts) + b"\n")
    return path


_identifiers = {}


def identifier(method="default", **options):
    """One Identifier for each set of options, for the whole session."""
    key = (method, tuple(sorted(options.items())))
    if key not in _identifiers:
        _identifiers[key] = mirovant.Identifier(method=method, **options)
    return _identifiers[key]


def result_key(result):
    """Everything a Result says, to compare two of them."""
    measures = (result.average, result.n1, result.n2)
    return (result.status, result.error, result.method, result.language, result.code, result.tag, result.score,
            result.reliable, tuple(result.candidates), result.used_bytes, result.truncated, measures,
            result.measures_truncated)
