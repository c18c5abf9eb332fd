"""mirovant.output writes mirovant-id's lines byte for byte, and its scores
as mirovant's number text does."""
import math
import os
import random
import subprocess
from decimal import Decimal

import pytest

from conftest import TEXT_FILES, identifier, method_args, run_program
from mirovant.corpus import split_lines
from mirovant.output import OutputOptions, result_line, score_text

# mirovant-id's options and what mirovant.output makes of them.
FORMS = [
    ([], OutputOptions()),
    (["--all", "--top", "2"], OutputOptions(all=True, top=2)),
    (["--format", "json", "--top", "3"], OutputOptions(format="json", top=3)),
    (["--format", "json", "--all", "--top", "1"], OutputOptions(format="json", all=True, top=1)),
    (["--min-score", "0.9", "--all"], OutputOptions(min_score=0.9, all=True)),
    (["--format", "json", "--reliable-only"], OutputOptions(format="json", reliable_only=True)),
]


def expected_lines(args, inputs, stdin=b""):
    out, _ = run_program(*args, *inputs, stdin=stdin)
    return out


@pytest.mark.parametrize("method", ["default", "profile"])
@pytest.mark.parametrize("args, options", FORMS, ids=[" ".join(a) or "tsv" for a, _ in FORMS])
def test_lines_as_mirovant_id_writes_them(method, args, options, texts):
    ident = identifier(method, profile_measures=options.all)
    # Two named files: each line as file:line.
    names = [os.path.relpath(path) for path in TEXT_FILES]
    got = []
    for name in names:
        lines, _ = split_lines(open(name, "rb").read())
        for number, result in enumerate(ident.identify_many(lines, candidates=options.top), 1):
            got.append(result_line(result, ident.method, options, os.fsencode(name), number))
    assert b"".join(got) == expected_lines(method_args(method) + ["--lines"] + args, names)
    # Standard input alone: each line by its number.
    stdin = b"\n".join(texts[:40]) + b"\n"
    got = [result_line(r, ident.method, options, b"", n)
           for n, r in enumerate(ident.identify_many(texts[:40], candidates=options.top), 1)]
    assert b"".join(got) == expected_lines(method_args(method) + ["--lines"] + args, ["-"], stdin)


def extended_hex(value):
    """The 80-bit extended value of a double, as the number probe reads it:
    the sign and exponent word, then the 64-bit significand."""
    if value == 0:
        return ("8000" if math.copysign(1, value) < 0 else "0000") + "0" * 16
    fraction, exponent = math.frexp(abs(value))
    word = (0x8000 if value < 0 else 0) | (exponent - 1 + 16383)
    return f"{word:04X}{int(math.ldexp(fraction, 64)):016X}"


def score_cases():
    rng = random.Random(5)
    cases = [0.0, -0.0, 1.0, -1.0, 0.5, 0.015625, -0.109375, 1e-300, -1e-300, 5e-324, 0.999995, -0.999995, 1e36, -2.5e40, 9.99999e35]
    # Around every kind of half of the fifth decimal, and where the 18
    # significant digits of the exact value end in nines or a tie.
    for _ in range(300):
        half = Decimal(rng.randrange(-100000, 100000)) / 100000 + Decimal("0.000005")
        near = float(half)
        cases += [near, math.nextafter(near, math.inf), math.nextafter(near, -math.inf)]
    cases += [rng.uniform(-1, 1) for _ in range(1000)]
    cases += [float(f"0.{rng.randrange(10**5):05d}49999999999999{rng.randrange(10)}") for _ in range(100)]
    return cases


def test_scores_as_mirovant_writes_them():
    probe = os.environ.get("MIROVANT_NUMBER_PROBE")
    if not probe:
        pytest.skip("MIROVANT_NUMBER_PROBE (tests/core/number_text_probe) not given")
    cases = score_cases()
    requests = "".join(f"W {extended_hex(value)} 5\n" for value in cases)
    out = subprocess.run([probe], input=requests.encode(), capture_output=True, check=True).stdout
    expected = [text.strip() for text in out.decode().splitlines()]
    assert [(value, score_text(value)) for value in cases] == list(zip(cases, expected))


@pytest.mark.parametrize("value, text", [
    # An exact half of the fifth decimal goes away from zero; a double
    # nearest a half is on one side of it.
    (0.015625, "0.01563"), (-0.046875, "-0.04688"), (0.123455, "0.12345"), (0.999996, "1.00000"),
    (-0.000001, "-0.00000"), (-0.0, "0.00000"), (1e36, "1.00000000000000004E+0036"),
])
def test_score_text(value, text):
    assert score_text(value) == text
