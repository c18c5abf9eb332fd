#!/usr/bin/env python3
"""The exact model of WriteReal and ReadReal against the program.

  number_oracle.py tables
      Re-derives every expected text of the WriteReal tables
      (format_real_test.cc) and every expected value and verdict of the
      ReadReal and ReadInteger tables (parse_number_test.cc) from the exact
      model in tests/support/exact_real.py. The value expressions of the
      tables (long double literals, hex literals, + - * / of them, the
      LDBL_ limits) are evaluated as the compiler does: each literal and
      each operation rounded to the extended type.

  number_oracle.py differential PROBE [--count N] [--seed S] [--only write|read]
      Random values of every shape through FormatReal, and random tokens of
      every shape through ParseReal, via the probe program
      (number_text_probe), each answer compared with the model. N values of
      each shape (default 100000).

The exit status is 0 when everything agrees; each disagreement is printed.
"""

import argparse
import os
import random
import re
import subprocess
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import exact_real as model  # noqa: E402

# ---- evaluating the tables' value expressions --------------------------------

_TOKEN = re.compile(r"""\s*(?:
    (?P<hex>0[xX][0-9a-fA-F]*(?:\.[0-9a-fA-F]*)?[pP][+-]?\d+[lL]?)
  | (?P<dec>(?:\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?[lL]?)
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<op>[-+*/()]))""", re.VERBOSE)

_CONSTANTS = {"LDBL_MAX": model.LDBL_MAX, "LDBL_MIN": model.LDBL_MIN, "LDBL_TRUE_MIN": model.LDBL_TRUE_MIN,
              "INT32_MIN": -2 ** 31, "INT32_MAX": 2 ** 31 - 1}


def _literal(kind, text):
    """(value, is_integer) of a C literal; a floating literal is the extended
    value nearest to its decimal or hexadecimal text."""
    if kind == "hex":
        body = text.rstrip("lL")
        mantissa, _, exponent = body[2:].partition("p") if "p" in body else body[2:].partition("P")
        whole, _, fraction = mantissa.partition(".")
        value = Fraction(int(whole + fraction or "0", 16), 16 ** len(fraction)) * Fraction(2) ** int(exponent)
        return model.extended(value), False
    body = text.rstrip("lL")
    if re.fullmatch(r"\d+", body):
        return Fraction(int(body)), True
    mantissa, _, exponent = body.lower().partition("e")
    whole, _, fraction = mantissa.partition(".")
    value = Fraction(int(whole + fraction or "0"), 10 ** len(fraction)) * Fraction(10) ** int(exponent or "0")
    return model.extended(value), False


def evaluate(expression):
    """The value of a constant expression of the tables, or ValueError."""
    tokens = []
    pos = 0
    while pos < len(expression):
        m = _TOKEN.match(expression, pos)
        if not m or m.end() == pos:
            if expression[pos:].strip() == "":
                break
            raise ValueError("cannot read %r" % expression)
        pos = m.end()
        kind = m.lastgroup
        tokens.append((kind, m.group(kind)))
    tokens.append(("end", ""))
    at = [0]

    def peek():
        return tokens[at[0]]

    def take():
        at[0] += 1
        return tokens[at[0] - 1]

    # Each value is (Fraction, is_integer): integer arithmetic stays exact,
    # anything with a floating operand is rounded to the extended type.
    def combine(op, a, b):
        exact = {"+": a[0] + b[0], "-": a[0] - b[0], "*": a[0] * b[0]}.get(op)
        if op == "/":
            if a[1] and b[1]:
                raise ValueError("integer division in %r" % expression)
            exact = a[0] / b[0]
        if a[1] and b[1]:
            return exact, True
        return model.extended(exact), False

    def primary():
        kind, text = take()
        if kind in ("hex", "dec"):
            return _literal(kind, text)
        if kind == "name":
            if text not in _CONSTANTS:
                raise ValueError("unknown name %s in %r" % (text, expression))
            value = _CONSTANTS[text]
            return value, text.startswith("INT")
        if text == "(":
            value = additive()
            if take()[1] != ")":
                raise ValueError("unbalanced %r" % expression)
            return value
        if text in "+-":
            value = primary()
            return (-value[0] if text == "-" else value[0]), value[1]
        raise ValueError("unexpected %r in %r" % (text, expression))

    def multiplicative():
        value = primary()
        while peek()[1] in ("*", "/") and peek()[0] == "op":
            op = take()[1]
            value = combine(op, value, primary())
        return value

    def additive():
        value = multiplicative()
        while peek()[1] in ("+", "-") and peek()[0] == "op":
            op = take()[1]
            value = combine(op, value, multiplicative())
        return value

    value = additive()
    if peek()[0] != "end":
        raise ValueError("trailing text in %r" % expression)
    return value[0]


def _c_string(text):
    return bytes(text, "latin-1").decode("unicode_escape")


# ---- re-deriving the tables ---------------------------------------------------

_STRING = r'"((?:[^"\\]|\\.)*)"'
_WRITE_ROW = re.compile(r"\{\s*" + _STRING + r"\s*,\s*([^{}]*?)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*"
                        + _STRING + r"\s*\}", re.S)
_READ_ROW = re.compile(r"\{\s*" + _STRING + r"\s*,\s*(true|false)\s*,\s*([^{}]*?)\s*\}", re.S)
_ANY_ROW = re.compile(r'\{\s*"')


def _rows(path, pattern, text=None):
    """The table rows of a source file; a row that starts like one but does
    not parse is an error, so that no row goes unchecked."""
    if text is None:
        with open(path, encoding="latin-1") as f:
            text = f.read()
    rows = list(pattern.finditer(text))
    starts = {m.start() for m in rows}
    stray = [m.start() for m in _ANY_ROW.finditer(text) if m.start() not in starts]
    problems = ["%s: row at offset %d is not of the table's form: %s" % (os.path.basename(path), at,
                                                                        text[at:text.find("\n", at)])
                for at in stray]
    return rows, problems


def check_tables():
    problems = []
    checked = 0
    path = os.path.join(HERE, "format_real_test.cc")
    rows, stray = _rows(path, _WRITE_ROW)
    problems += stray
    for m in rows:
        label, expression, width, decimals, blanks, text = m.groups()
        text = _c_string(text)
        try:
            value = evaluate(expression)
        except ValueError as e:
            problems.append("WriteReal row %r: %s" % (label, e))
            continue
        expected = model.write_real(value, 0, int(decimals))
        field = model.write_real(value, int(width), int(decimals))
        if expected != text:
            problems.append("WriteReal row %r: the table says %r, the model %r" % (label, text, expected))
        elif field != " " * int(blanks) + text:
            problems.append("WriteReal row %r: %s blanks in the table, the model's field is %r" % (label, blanks, field))
        checked += 1
    if not rows:
        problems.append("no WriteReal rows found in " + path)

    path = os.path.join(HERE, "parse_number_test.cc")
    with open(path, encoding="latin-1") as f:
        source = f.read()
    integer_part, _, real_part = source.partition("struct RealCase")
    for part, is_real in ((integer_part, False), (real_part, True)):
        rows, stray = _rows(path, _READ_ROW, part)
        problems += stray
        if not rows:
            problems.append("no %s rows found in %s" % ("ReadReal" if is_real else "ReadInteger", path))
        for m in rows:
            token, valid, expression = m.groups()
            token = _c_string(token)
            valid = valid == "true"
            try:
                value = evaluate(expression)
            except ValueError as e:
                problems.append("row %r: %s" % (token, e))
                continue
            if is_real:
                got = model.read_real(token)
                got_value = None if got is None else (-got[1] if got[0] else got[1])
            else:
                got_value = model.parse_integer(token)
            if (got_value is not None) != valid:
                problems.append("row %r: the table says %s, the model %s" % (token, "valid" if valid else "invalid",
                                                                            "valid" if got_value is not None else
                                                                            "invalid"))
            elif valid and got_value != value:
                problems.append("row %r: the table says %s, the model %s" % (token, value, got_value))
            checked += 1
    return checked, problems


# ---- random values and tokens of every shape -------------------------------------

def _extended_value(rng, low_exponent, high_exponent, bits=64):
    """A random extended value with a `bits`-bit significand and a binary
    exponent in [low_exponent, high_exponent]."""
    significand = rng.getrandbits(bits - 1) | (1 << (bits - 1))
    exponent = rng.randint(low_exponent, high_exponent)
    return model.extended(Fraction(significand) * Fraction(2) ** (exponent - bits + 1))


def _near_decimal(rng):
    """A value at or next to a decimal rounding boundary: n.5 units of some
    decimal place, the ulp below or above, or a run of nines."""
    places = rng.randint(0, 19)
    digits = rng.randint(1, 18)
    n = rng.randrange(10 ** (digits - 1), 10 ** digits)
    if rng.random() < 0.3:
        n = 10 ** digits - 1  # nines: a carry through all of them
    exact = (Fraction(n) + Fraction(1, 2)) / Fraction(10) ** places
    value = model.extended(exact)
    step = Fraction(2) ** (model.exponent2(value) - 63)
    return value + rng.choice((-1, 0, 0, 1)) * step


def _stored_real(rng):
    """A Real as the program stores it: 40 bits, 2^-128 .. 2^126."""
    return model.store(_extended_value(rng, -128, 126, bits=40))


def _frequency(rng):
    """A histogram-like value: a count over a number of points, stored."""
    points = rng.randint(2, 65535 * 224)
    return model.store(model.work(Fraction(rng.randint(0, points), points)))


def _integer(rng):
    if rng.random() < 0.5:
        return Fraction(rng.randrange(1, 2 ** 64))
    return model.extended(Fraction(10) ** rng.randint(0, 40) + rng.randint(-3, 3))


WRITE_SHAPES = {
    # (value maker, decimals maker)
    "profile fields": (_frequency, lambda rng: rng.choice((4, 5, 7))),
    "stored reals": (_stored_real, lambda rng: rng.randint(0, 20)),
    "whole extended range": (lambda rng: _extended_value(rng, -16445, 16383), lambda rng: rng.randint(0, 18)),
    "rounding boundaries": (_near_decimal, lambda rng: rng.randint(0, 19)),
    "integers and powers of ten": (_integer, lambda rng: rng.randint(0, 3)),
}


def _digits(rng, n):
    return "".join(rng.choice("0123456789") for _ in range(n))


def _sign(rng):
    return rng.choice(("", "", "-", "+"))


def _plain_token(rng):
    """A profile file's number: 0.0123457, 64.5000, 0.70711."""
    return str(rng.randint(0, 99)) + "." + _digits(rng, rng.choice((4, 5, 7)))


def _long_token(rng):
    """Long mantissas with the point anywhere: more than 19 digits overflow
    the exact integer, more than 27 fraction digits take the rounded power."""
    n = rng.randint(15, 62)
    text = _digits(rng, n)
    at = rng.randint(0, n)
    return _sign(rng) + text[:at] + "." + text[at:]


def _exponent_text(rng, exponent):
    if rng.random() < 0.1 and exponent >= 0:
        return "$" + "%X" % exponent
    return ("+" if exponent >= 0 and rng.random() < 0.3 else "") + str(exponent)


def _exponent_token(rng):
    """A mantissa with an exponent anywhere in the accepted range."""
    n = rng.randint(1, 30)
    text = _digits(rng, n)
    at = rng.randint(0, n)
    mantissa = text[:at] + ("." if rng.random() < 0.7 else "") + text[at:]
    if not any(c.isdigit() for c in mantissa) and "." not in mantissa:
        mantissa = "1"
    return _sign(rng) + mantissa + rng.choice("eE") + _exponent_text(rng, rng.randint(-4998, 4998))


def _extreme_token(rng):
    """Values at the ends of the extended range: near overflow, normal,
    subnormal and below the smallest subnormal."""
    digits = _digits(rng, rng.randint(1, 25)).lstrip("0") or "1"
    target = rng.choice((4932, 4931, -4931, -4932, -4940, -4950, -4951, -4960))
    exponent = target - (len(digits) - 1) + rng.randint(-1, 1)
    return _sign(rng) + digits[0] + "." + digits[1:] + "e" + str(exponent)


def _random_token(rng):
    """Tokens from the alphabet of numbers and near misses: most fail the
    syntax, some read."""
    alphabet = "0123456789....++--eeEE$$aAfFxX"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 12)))


READ_SHAPES = {
    "profile numbers": _plain_token,
    "long mantissas": _long_token,
    "exponents": _exponent_token,
    "range ends": _extreme_token,
    "near-miss syntax": _random_token,
}


def differential(probe, count, seed, directions):
    rng = random.Random(seed)
    requests = []
    expected = []
    what = []
    for shape, (make_value, make_decimals) in WRITE_SHAPES.items() if "write" in directions else ():
        for _ in range(count):
            value = make_value(rng)
            if value is None:
                value = model.LDBL_MAX
            if rng.random() < 0.5:
                value = -value
            decimals = make_decimals(rng)
            bits = model.to_bits(value < 0, abs(value))
            requests.append("W %s %d" % (bits, decimals))
            expected.append(model.write_real(value, 0, decimals))
            what.append("WriteReal %s: %s at %d decimals" % (shape, bits, decimals))
    for shape, make_token in READ_SHAPES.items() if "read" in directions else ():
        for _ in range(count):
            token = make_token(rng)[:64]  # ReadReal takes at most 64 characters
            got = model.read_real_parts(token)
            requests.append("R " + token)
            expected.append("bad" if got is None else model.parts_to_bits(*got))
            what.append("ReadReal %s: %r" % (shape, token))
    answer = subprocess.run([probe], input="\n".join(requests) + "\n", capture_output=True, text=True,
                            encoding="latin-1", check=True).stdout.split("\n")[:-1]
    if len(answer) != len(requests):
        return len(requests), ["the probe answered %d of %d requests" % (len(answer), len(requests))]
    problems = ["%s: the program gives %r, the model %r" % (w, a, e)
                for w, a, e in zip(what, answer, expected) if a != e]
    return len(requests), problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("tables")
    diff = sub.add_parser("differential")
    diff.add_argument("probe")
    diff.add_argument("--count", type=int, default=100000)
    diff.add_argument("--seed", type=int, default=20261223)
    diff.add_argument("--only", choices=("write", "read"), help="one direction only")
    args = parser.parse_args()
    if args.command == "tables":
        checked, problems = check_tables()
    else:
        directions = (args.only,) if args.only else ("write", "read")
        checked, problems = differential(args.probe, args.count, args.seed, directions)
    for p in problems[:50]:
        print(p)
    print("%s: %d checked, %d disagree" % (args.command, checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
