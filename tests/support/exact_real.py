"""The program's arithmetic and number text, modelled with exact integers.

Every value is a fractions.Fraction (or an int); the program's precisions
are applied explicitly where the program rounds:
  - the working precision: a 64-bit significand, round to nearest even,
    after every single operation, with the extended range (largest finite
    value (2^64 - 1) * 2^16320, subnormals down to 2^-16445);
  - a stored Real: a 40-bit significand, round to nearest with ties away
    from zero, magnitudes below 2^-128 stored as 0, 2^127 and above an
    overflow (run-time error 205).

The number text follows the program's documented rules:
  - write_real: the first 18 significant digits of the exact binary value
    (ties to even), then a cut to the decimals by the first dropped digit
    alone, the fixed layout, and the scientific form from 10^36 on;
  - read_real: the token syntax, the mantissa accumulated digit by digit
    (times 10, plus the digit, each rounded), then one multiplication or
    division by 10^p: exactly 10^p up to p = 27, beyond that 10^p rounded
    to 64 bits and applied as that significand and a binary exponent, the
    binary exponent applied last (so a subnormal result is rounded twice).

This module is shared by the identification oracle and the number-text
oracle; it imports nothing outside the standard library.
"""

from fractions import Fraction
import math

# ---- binary rounding ---------------------------------------------------------

MIN_NORMAL_EXPONENT = -16382      # 2^-16382, the smallest normal extended value
SUBNORMAL_QUANTUM_EXPONENT = -16445  # 2^-16445, the smallest subnormal
OVERFLOW_EXPONENT = 16384         # 2^16384: every finite value lies below


def exponent2(m):
    """e with 2^e <= m < 2^(e+1), for a positive Fraction or int m."""
    m = Fraction(m)
    p, q = m.numerator, m.denominator
    e = p.bit_length() - q.bit_length()
    # now 2^(e-1) < p/q < 2^(e+1)
    if (p << -e if e < 0 else p) < (q << e if e > 0 else q):
        e -= 1
    return e


def _round_quotient(p, q, ties_away):
    """p / q (p >= 0, q > 0 integers) rounded to an integer."""
    kept, rest = divmod(p, q)
    if 2 * rest > q or (2 * rest == q and (ties_away or kept % 2 == 1)):
        kept += 1
    return kept


def round_bits(x, bits, ties_away=False):
    """x rounded to a significand of `bits` bits (no exponent limits)."""
    x = Fraction(x)
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    m = abs(x)
    shift = bits - 1 - exponent2(m)  # m * 2^shift lies in [2^(bits-1), 2^bits)
    p, q = m.numerator, m.denominator
    if shift >= 0:
        p <<= shift
    else:
        q <<= -shift
    kept = _round_quotient(p, q, ties_away)
    return sign * (Fraction(kept, 1 << shift) if shift >= 0 else Fraction(kept << -shift))


def round_quantum(x, quantum_exponent):
    """x rounded to a multiple of 2^quantum_exponent, ties to even."""
    x = Fraction(x)
    sign = -1 if x < 0 else 1
    m = abs(x) / Fraction(2) ** quantum_exponent
    return sign * _round_quotient(m.numerator, m.denominator, False) * Fraction(2) ** quantum_exponent


class RunErrorExit(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


def work(x):
    """One operation's result at the working precision, without range checks
    (the program's values stay far inside the extended range)."""
    return round_bits(x, 64)


def extended(x):
    """x as the extended type holds it: 64 bits, subnormals on a 2^-16445
    grid, None (infinity) from 2^16384 on."""
    r = round_bits(x, 64)
    if r != 0 and exponent2(abs(r)) < MIN_NORMAL_EXPONENT:
        r = round_quantum(x, SUBNORMAL_QUANTUM_EXPONENT)
    if r != 0 and exponent2(abs(r)) >= OVERFLOW_EXPONENT:
        return None
    return r


def store(x):
    """A value stored as a Real."""
    r = round_bits(x, 40, ties_away=True)
    if abs(r) >= Fraction(2) ** 127:
        raise RunErrorExit(205)
    if abs(r) < Fraction(2) ** -128:
        return Fraction(0)
    return r


def sqrt_work(x):
    """Square root rounded once to the working precision.

    floor(sqrt(x) * 2^k) with k chosen so that the root carries at least 180
    bits; the root of a 64-bit value is either exactly a rounding midpoint or
    far more than 2^-180 (relative) away from one, so rounding this
    truncated root gives the correctly rounded result, ties included."""
    if x < 0:
        raise RunErrorExit(207)
    if x == 0:
        return Fraction(0)
    k = max(0, 180 - exponent2(x) // 2)
    scaled = x * (1 << (2 * k))
    root = math.isqrt(scaled.numerator // scaled.denominator)
    return work(Fraction(root, 1 << k))


# ---- the extended type's bit pattern ----------------------------------------

LDBL_MAX = Fraction((1 << 64) - 1) * Fraction(2) ** 16320
LDBL_MIN = Fraction(2) ** MIN_NORMAL_EXPONENT
LDBL_TRUE_MIN = Fraction(2) ** SUBNORMAL_QUANTUM_EXPONENT


def from_bits(text):
    """(negative, magnitude) of an x86 80-bit pattern written as 20 hex
    digits: 4 of sign and exponent, then 16 of the significand."""
    word = int(text[:4], 16)
    significand = int(text[4:], 16)
    negative = bool(word & 0x8000)
    exponent = word & 0x7FFF
    if exponent == 0x7FFF:
        raise ValueError("not finite: " + text)
    # A biased exponent of 0 is a subnormal with the weight of exponent 1.
    e = max(exponent, 1) - 16383 - 63
    return negative, significand * Fraction(2) ** e


def to_bits(negative, magnitude):
    """The 20 hex digits of a finite value the extended type holds exactly."""
    sign = 0x8000 if negative else 0
    if magnitude == 0:
        return "%04X%016X" % (sign, 0)
    e = exponent2(magnitude)
    if e < MIN_NORMAL_EXPONENT:
        significand = magnitude / LDBL_TRUE_MIN
        biased = 0
    else:
        significand = magnitude * Fraction(2) ** (63 - e)
        biased = e + 16383
    assert significand.denominator == 1 and significand.numerator < 1 << 64, magnitude
    return "%04X%016X" % (sign | biased, significand.numerator)


# ---- WriteReal -------------------------------------------------------------

SIGNIFICANT_DIGITS = 18
SCIENTIFIC_FROM = 36


def _at_least_power(p, q, e):
    """p / q >= 10^e."""
    return p * 10 ** -e >= q if e < 0 else p >= q * 10 ** e


def _decimal_exponent(m):
    """E with 10^E <= m < 10^(E+1), for a positive Fraction m."""
    p, q = m.numerator, m.denominator
    e = math.floor((p.bit_length() - q.bit_length()) * 0.30102999566398120)  # off by at most one
    while _at_least_power(p, q, e + 1):
        e += 1
    while not _at_least_power(p, q, e):
        e -= 1
    return e


def write_real(value, width, decimals):
    """The field WriteReal writes for a value held at the working precision
    (a Fraction; the sign of a negative zero is not carried)."""
    decimals = min(max(decimals, 0), 18)
    value = Fraction(value)
    negative = value < 0
    m = abs(value)
    digits = ""
    exp10 = -1
    if m != 0:
        # Step 1: 18 significant digits, ties to even.
        exp10 = _decimal_exponent(m)
        shift = SIGNIFICANT_DIGITS - 1 - exp10
        p, q = m.numerator, m.denominator
        if shift >= 0:
            p *= 10 ** shift
        else:
            q *= 10 ** -shift
        n = _round_quotient(p, q, False)
        if n == 10 ** SIGNIFICANT_DIGITS:
            n = 10 ** (SIGNIFICANT_DIGITS - 1)
            exp10 += 1
        digits = str(n)
        assert len(digits) == SIGNIFICANT_DIGITS
        # Step 4: the scientific form.
        if exp10 >= SCIENTIFIC_FROM:
            text = ("-" if negative else " ") + digits[0] + "." + digits[1:]
            text += "E" + ("-" if exp10 < 0 else "+") + "%04d" % abs(exp10)
            return text.rjust(width)
        # Step 2: the first dropped digit decides.
        k = decimals + exp10 + 1
        if k < 0:
            digits = ""
        elif k < SIGNIFICANT_DIGITS:
            dropped = int(digits[k])
            kept = digits[:k]
            if dropped >= 5:
                if kept == "" or set(kept) == {"9"}:
                    kept = "1"
                    exp10 += 1
                else:
                    kept = str(int(kept) + 1).rjust(len(kept), "0")
            digits = kept

    def digit_at(weight):
        index = exp10 - weight
        if index < 0 or index >= len(digits):
            return "0"
        return digits[index]

    # Step 3: the layout.
    text = "-" if negative else ""
    if exp10 < 0:
        text += "0"
    else:
        text += "".join(digit_at(w) for w in range(exp10, -1, -1))
    if decimals > 0:
        text += "." + "".join(digit_at(-j) for j in range(1, decimals + 1))
    return text.rjust(width)


# ---- ReadInteger and ReadReal ----------------------------------------------

DIGITS = "0123456789"
EXPONENT_LIMIT = 4999
LARGEST_EXACT_POWER = 27


def parse_integer(token):
    """The value of a ReadInteger token, or None when it is not one."""
    i = 0
    negative = False
    if token[:1] in ("+", "-"):
        negative = token[0] == "-"
        i = 1
    body = token[i:]
    if body.startswith("$"):
        hexdigits = body[1:]
        if not hexdigits or any(c not in "0123456789abcdefABCDEF" for c in hexdigits):
            return None
        magnitude = int(hexdigits, 16)
        if magnitude > 0xFFFFFFFF:
            return None
        pattern = (-magnitude if negative else magnitude) & 0xFFFFFFFF
        return pattern - (1 << 32) if pattern >= 1 << 31 else pattern
    if not body or any(c not in DIGITS for c in body):
        return None
    magnitude = int(body)
    if magnitude > (2147483648 if negative else 2147483647):
        return None
    return -magnitude if negative else magnitude


def _round_int(n, bits):
    """(kept, shift): the integer n > 0 rounded to `bits` significant bits,
    ties to even, n ~ kept * 2^shift."""
    length = n.bit_length()
    if length <= bits:
        return n, 0
    drop = length - bits
    kept = n >> drop
    rest = n & ((1 << drop) - 1)
    half = 1 << (drop - 1)
    if rest > half or (rest == half and kept & 1):
        kept += 1
        if kept >> bits:
            kept >>= 1
            drop += 1
    return kept, drop


def _round_int_quotient(p, q, bits):
    """(kept, shift): p / q (p, q > 0 integers) rounded to `bits` bits."""
    k = max(0, bits + 2 + q.bit_length() - p.bit_length())
    quotient, rest = divmod(p << k, q)
    # A sticky bit below the rounding position keeps the rounding exact.
    kept, shift = _round_int((quotient << 1) | (rest != 0), bits)
    return kept, shift - k - 1


def read_real_parts(token):
    """(negative, significand, exponent) of a ReadReal token, the value being
    significand * 2^exponent, or None when the token is not a number of its
    syntax or its value lies beyond the extended range (both fail with 106).
    A negative token reading 0 gives a negative zero."""
    i = 0
    negative = False
    if token[:1] in ("+", "-"):
        negative = token[0] == "-"
        i = 1

    # The mantissa: each "times 10" and each "plus the digit" rounded to 64
    # bits. It stays an integer: it is exact below 2^64 and rounded above.
    def accumulate(m, d):
        kept, shift = _round_int(m * 10, 64)
        kept, shift2 = _round_int((kept << shift) + d, 64)
        return kept << shift2

    mantissa = 0
    any_digit_or_point = False
    fraction_digits = 0
    while i < len(token) and token[i] in DIGITS:
        mantissa = accumulate(mantissa, int(token[i]))
        any_digit_or_point = True
        i += 1
    if i < len(token) and token[i] == ".":
        any_digit_or_point = True
        i += 1
        while i < len(token) and token[i] in DIGITS:
            mantissa = accumulate(mantissa, int(token[i]))
            fraction_digits += 1
            i += 1
    if not any_digit_or_point:
        return None
    exponent = 0
    if i < len(token) and token[i] in "eE":
        exponent = parse_integer(token[i + 1:])
        if exponent is None or not -EXPONENT_LIMIT < exponent < EXPONENT_LIMIT:
            return None
    elif i != len(token):
        return None

    p = exponent - fraction_digits
    if mantissa == 0 or p == 0:
        kept, shift = _round_int(mantissa, 64) if mantissa else (0, 0)
        return negative, kept, shift
    if abs(p) <= LARGEST_EXACT_POWER:
        # One rounding: the product or quotient by the exact power.
        if p > 0:
            kept, shift = _round_int(mantissa * 10 ** p, 64)
        else:
            kept, shift = _round_int_quotient(mantissa, 10 ** -p, 64)
        return negative, kept, shift
    # The power rounded to 64 bits, significand times 2^binary; the product
    # or quotient by the significand rounded; then the binary exponent,
    # which rounds again only where the result is subnormal.
    power, binary = _round_int(10 ** abs(p), 64)
    if p > 0:
        kept, shift = _round_int(mantissa * power, 64)
        shift += binary
    else:
        kept, shift = _round_int_quotient(mantissa, power, 64)
        shift -= binary
    top = kept.bit_length() - 1 + shift
    if top >= OVERFLOW_EXPONENT:
        return None
    if top < MIN_NORMAL_EXPONENT:
        drop = SUBNORMAL_QUANTUM_EXPONENT - shift
        if drop > 0:
            rest = kept & ((1 << drop) - 1) if drop <= kept.bit_length() else kept
            half = 1 << (drop - 1)
            kept = kept >> drop
            if rest > half or (rest == half and kept & 1):
                kept += 1
            shift = SUBNORMAL_QUANTUM_EXPONENT
    return negative, kept, shift


def read_real(token):
    """(negative, magnitude) of a ReadReal token as a Fraction, or None as
    read_real_parts."""
    parts = read_real_parts(token)
    if parts is None:
        return None
    negative, kept, shift = parts
    return negative, Fraction(kept) * Fraction(2) ** shift


def parts_to_bits(negative, kept, shift):
    """The 20 hex digits of kept * 2^shift, a value the extended type holds."""
    sign = 0x8000 if negative else 0
    if kept == 0:
        return "%04X%016X" % (sign, 0)
    top = kept.bit_length() - 1 + shift
    if top < MIN_NORMAL_EXPONENT:
        assert shift >= SUBNORMAL_QUANTUM_EXPONENT
        return "%04X%016X" % (sign, kept << (shift - SUBNORMAL_QUANTUM_EXPONENT))
    return "%04X%016X" % (sign | (top + 16383), kept << (63 - (kept.bit_length() - 1)))


def read_plain_real(token):
    """The value of a plain decimal token such as 0.0123457 (as the profile
    files hold them), which always reads."""
    negative, magnitude = read_real(token)
    return -magnitude if negative else magnitude
