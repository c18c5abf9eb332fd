"""Results as the lines mirovant-id writes: TSV or JSON Lines, byte for byte.

    options = OutputOptions(format="json", top=3)
    line = result_line(result, identifier.method, options, name=b"corpus.txt", line=12)

A sample is named by its file (name, as bytes) or by its line number (line,
from 1) with the name of its file, if any. result is a mirovant.Result, or
a Failure (a file that could not be read). The lines are the library's own,
the same that mirovant-id writes.
"""

from dataclasses import dataclass, field
from typing import NamedTuple, Optional

from . import _mirovant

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
    _row: _mirovant.RowOptions = field(init=False, repr=False, compare=False)

    def __post_init__(self):
        if self.format not in ("tsv", "json"):
            raise ValueError(f"format must be 'tsv' or 'json', not {self.format!r}")
        if self.codes not in ("iso639-3", "bcp47"):
            raise ValueError(f"codes must be 'iso639-3' or 'bcp47', not {self.codes!r}")
        # The library's form of the options, made once for all the rows.
        object.__setattr__(self, "_row", _mirovant.RowOptions(
            json=self.format == "json", top=self.top, all=self.all, min_score=self.min_score,
            reliable_only=self.reliable_only, bcp47=self.codes == "bcp47"))


class Failure(NamedTuple):
    """A sample that was not identified: its status and why."""
    status: int
    error: str


def score_text(value: float) -> str:
    """A score as mirovant and mirovant-id print it, with five decimals."""
    return _mirovant.score_text(value)


def _library_result(result):
    # A Failure becomes the library's Result of a sample not identified.
    if isinstance(result, Failure):
        return _mirovant.failed_result(result.status, result.error)
    return result


def result_line(result, method: str, options: OutputOptions, name: bytes = b"", line: int = 0) -> bytes:
    """The line mirovant-id writes on standard output for one sample, one
    for every sample: a sample not identified is "und". method: the
    identifier's method ('ngram' or 'profile')."""
    return _mirovant.row(_library_result(result), method, options._row, name, line)


def quiet(result, line: int, lines: bool) -> bool:
    """Whether a sample that was not identified is only its row: a line
    (of --lines) with nothing to identify, which is no failure of the run."""
    return lines and line != 0 and result.status == 1


def diagnostic(result, name: bytes = b"", line: int = 0) -> bytes:
    """What mirovant-id says on standard error of a sample that failed or
    was cut (after its "mirovant-id: "), or b"" for any other."""
    return _mirovant.row_diagnostic(_library_result(result), name, line)
