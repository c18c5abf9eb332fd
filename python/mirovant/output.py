"""Results as the lines mirovant-id writes: TSV or JSON Lines, byte for byte.

    options = OutputOptions(format="json", top=3)
    line = result_line(result, identifier.method, options, name=b"corpus.txt", line=12)

A sample is named by its file (name, as bytes) or by its line number (line,
from 1) with the name of its file, if any. result is a mirovant.Result, or
any object with the same attributes (a Failure for a file that could not be
read).
"""

from dataclasses import dataclass
from decimal import ROUND_HALF_EVEN, ROUND_HALF_UP, Context, Decimal
from typing import NamedTuple, Optional

__all__ = ["OutputOptions", "Failure", "score_text", "result_line", "quiet", "diagnostic"]


@dataclass(frozen=True)
class OutputOptions:
    """What mirovant-id's options make of each line."""
    format: str = "tsv"        # --format: "tsv" or "json"
    top: int = 0               # --top K: the K best candidates (0: none)
    all: bool = False          # --all: the profiles' measures, the code and reliability in TSV
    min_score: Optional[float] = None  # --min-score S: an answer below S is "und"
    reliable_only: bool = False        # --reliable-only: an unreliable answer is "und"
    codes: str = "iso639-3"            # --codes: the code in TSV, "iso639-3" or "bcp47"

    def __post_init__(self):
        if self.format not in ("tsv", "json"):
            raise ValueError(f"format must be 'tsv' or 'json', not {self.format!r}")
        if self.codes not in ("iso639-3", "bcp47"):
            raise ValueError(f"codes must be 'iso639-3' or 'bcp47', not {self.codes!r}")


class Failure(NamedTuple):
    """A sample that was not identified: its status and why."""
    status: int
    error: str


# The score as mirovant prints it (FormatReal with 5 decimals): the exact
# binary value first rounded to 18 significant digits, ties to even, then
# to the decimals by the first digit dropped alone, so a half goes away
# from zero; from 10^36 up, the 18 digits in scientific form.
_SIGNIFICANT = Context(prec=18, rounding=ROUND_HALF_EVEN)
_DECIMALS = Decimal(1).scaleb(-5)
_FIXED = Context(prec=60)  # room for the 36 integer digits and 5 decimals


def score_text(value: float) -> str:
    """A score as mirovant and mirovant-id print it, with five decimals."""
    if value == 0:
        return "0.00000"  # -0 too: it is not below 0
    digits = _SIGNIFICANT.plus(Decimal(value))
    if digits.adjusted() >= 36:
        sign, coefficient, _ = digits.as_tuple()
        text = "".join(map(str, coefficient)).ljust(18, "0")
        return ("-" if sign else "") + f"{text[0]}.{text[1:]}E+{digits.adjusted():04d}"
    return format(digits.quantize(_DECIMALS, rounding=ROUND_HALF_UP, context=_FIXED), "f")


def _json_string(text: bytes) -> bytes:
    """A JSON string; each byte that is not part of a UTF-8 character
    becomes U+FFFD, the control characters \\u00XX."""
    # surrogateescape turns every stray byte into a lone surrogate of its
    # own, where mirovant-id replaces every such byte: the same characters.
    decoded = text.decode("utf-8", "surrogateescape")
    out = ['"']
    for c in decoded:
        if c == '"' or c == "\\":
            out.append("\\" + c)
        elif c < " ":
            out.append(f"\\u{ord(c):04x}")
        elif "\udc80" <= c <= "\udcff":
            out.append("\ufffd")
        else:
            out.append(c)
    out.append('"')
    return "".join(out).encode("utf-8")


_TSV_ESCAPES = {b"\t": b"\\t", b"\n": b"\\n", b"\r": b"\\r", b"\\": b"\\\\"}


def _tsv(text: bytes) -> bytes:
    """A TSV field: tab, line ends and backslash escaped."""
    if not any(c in text for c in b"\t\n\r\\"):
        return text
    return b"".join(_TSV_ESCAPES.get(bytes([c]), bytes([c])) for c in text)


def _bytes(text: str) -> bytes:
    # The module gives the library's bytes as str with stray bytes as lone
    # surrogates; this gives them back.
    return text.encode("utf-8", "surrogateescape")


def _json_answer(language: str, code: str, tag: str, score: float) -> bytes:
    return (b'"language": ' + _json_string(_bytes(language)) + b', "code": ' + _json_string(_bytes(code)) +
            b', "tag": ' + _json_string(_bytes(tag)) + b', "score": ' + score_text(score).encode())


def _json_sample(name: bytes, line: int) -> bytes:
    if line == 0:
        return b'{"sample": ' + _json_string(name)
    out = b'{"sample": ' + str(line).encode()
    return out + (b', "file": ' + _json_string(name) if name else b"")


def _label(name: bytes, line: int) -> bytes:
    if line == 0:
        return name
    return name + b":" + str(line).encode() if name else b"line " + str(line).encode()


def result_line(result, method: str, options: OutputOptions, name: bytes = b"", line: int = 0) -> bytes:
    """The line mirovant-id writes on standard output for one sample, one
    for every sample: a sample not identified is "und". method: the
    identifier's method ('ngram' or 'profile')."""
    by_ngram = method == "ngram"
    failed = result.status != 0
    undetermined = failed or ((options.min_score is not None and result.score < options.min_score) or
                              (options.reliable_only and not result.reliable))
    language = "und" if undetermined else result.language
    code = "und" if undetermined else result.code
    tag = "und" if undetermined else result.tag
    score = 0.0 if failed else result.score
    reliable = not failed and result.reliable
    candidates = [] if failed else result.candidates[:options.top]
    measures = []  # the profiles' measures, where the result has them
    if not failed and result.average is not None:
        if by_ngram:
            measures.append((b"average", result.average))
        measures += [(b"n1", result.n1), (b"n2", result.n2)]

    if options.format == "json":
        out = [_json_sample(name, line), b", ", _json_answer(language, code, tag, score),
               b', "reliable": true' if reliable else b', "reliable": false',
               b', "method": "ngram"' if by_ngram else b', "method": "profile"']
        if failed:
            out.append(b', "error": ' + _json_string(_bytes(result.error)) + b', "status": ' +
                       str(result.status).encode() + b"}\n")
            return b"".join(out)
        for key, answer in measures:
            out.append(b', "' + key + b'": {' + _json_answer(answer.language, answer.code, answer.tag, answer.score) +
                       b"}")
        if options.top > 0:
            listed = (b"{" + _json_answer(a.language, a.code, a.tag, a.score) + b"}" for a in candidates)
            out.append(b', "candidates": [' + b", ".join(listed) + b"]")
        if result.truncated:
            out.append(b', "truncated": true, "used_bytes": ' + str(result.used_bytes).encode())
        out.append(b"}\n")
        return b"".join(out)

    # TSV: the same columns for every sample, "und" and 0 where there is no
    # answer.
    bcp47 = options.codes == "bcp47"
    sample = _tsv(name) if line == 0 else (_tsv(name) + b":" if name else b"") + str(line).encode()
    out = [sample, b"\t", _tsv(_bytes(language)), b"\t", score_text(score).encode()]
    if options.all:
        count = 3 if by_ngram else 2
        shown = [(answer.language, answer.score) for _, answer in measures] or [("und", 0.0)] * count
        for measured, value in shown:
            out += [b"\t", _tsv(_bytes(measured)), b"\t", score_text(value).encode()]
    out += [b"\t", _tsv(_bytes(tag if bcp47 else code)), b"\treliable" if reliable else b"\tunreliable"]
    for answer in candidates:
        out += [b"\t", _tsv(_bytes(answer.language)), b"\t", _tsv(_bytes(answer.tag if bcp47 else answer.code)),
                b"\t", score_text(answer.score).encode()]
    if not failed and result.truncated:
        out.append(b"\ttruncated:" + str(result.used_bytes).encode())
    out.append(b"\n")
    return b"".join(out)


def quiet(result, line: int, lines: bool) -> bool:
    """Whether a sample that was not identified is only its row: a line
    (of --lines) with nothing to identify, which is no failure of the run."""
    return lines and line != 0 and result.status == 1


def diagnostic(result, name: bytes = b"", line: int = 0) -> bytes:
    """What mirovant-id says on standard error of a sample that failed or
    was cut (after its "mirovant-id: "), or b"" for any other."""
    if result.status != 0:
        return _label(name, line) + b": " + _bytes(result.error)
    if result.truncated:
        what = b": longer than the n-grams read" if result.method == "ngram" else b": too large for the counts"
        return _label(name, line) + what + b"; identified from its first " + str(result.used_bytes).encode() + b" bytes"
    return b""
