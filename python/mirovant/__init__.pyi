# Type stubs of the package mirovant (the extension module _mirovant).
import os
from typing import Iterable, NamedTuple, Optional, Union, final

__version__: str

NO_TEXT: int
NOT_OPEN: int
OUT_OF_MEMORY: int

Text = Union[str, bytes]
Names = Union[None, str, Iterable[str]]

class Error(RuntimeError):
    """A languages folder that cannot be used; the message names it."""
    failure: str
    """What failed: 'no_languages', 'cannot_read', 'damaged', 'unknown_language',
    'no_language_left', 'bad_options' or 'out_of_memory'."""

class Answer(NamedTuple):
    """A language and its score: (language, code, score, tag)."""
    language: str
    code: str
    score: float
    tag: str

class Language(NamedTuple):
    """A language scored: (name, code, file, tag)."""
    name: str
    code: str
    file: str
    tag: str

@final
class Result:
    """The language of one text, as Identifier.identify gives it."""
    @property
    def language(self) -> str: ...
    @property
    def code(self) -> str: ...
    @property
    def tag(self) -> str: ...
    @property
    def score(self) -> float: ...
    @property
    def reliable(self) -> bool: ...
    @property
    def candidates(self) -> list[Answer]: ...
    @property
    def method(self) -> Optional[str]:
        """'ngram' or 'profile'; None when no method answered."""
    @property
    def used_bytes(self) -> int: ...
    @property
    def truncated(self) -> bool: ...
    @property
    def status(self) -> int:
        """0 when identified; else NO_TEXT, NOT_OPEN, or 200 and up."""
    @property
    def error(self) -> str: ...
    @property
    def failure(self) -> Optional[str]:
        """None when identified; else 'no_text', 'not_open', 'run_time_error' or 'out_of_memory'."""
    @property
    def legacy_code(self) -> int:
        """mirovant's run-time error number for the failure (200 and up), else 0."""
    @property
    def identified(self) -> bool: ...
    @property
    def average(self) -> Optional[Answer]: ...
    @property
    def n1(self) -> Optional[Answer]: ...
    @property
    def n2(self) -> Optional[Answer]: ...
    @property
    def measures_truncated(self) -> bool: ...

@final
class Identifier:
    """The languages read once, to identify texts with."""
    def __init__(
        self,
        languages: Union[None, str, bytes, os.PathLike[str], os.PathLike[bytes]] = None,
        method: str = "default",
        only: Names = None,
        ignore: Names = None,
        profile_measures: bool = False,
        raw: bool = False,
        prior: str = "default",
    ) -> None:
        """Reads the languages; raises Error when they cannot be used.

        method: 'default', 'ngram' or 'profile'.
        prior: 'default', 'population' or 'uniform' (the n-gram method's).
        """
    def identify(self, text: Text, candidates: int = 3) -> Result:
        """The language of one text (str as UTF-8, or bytes)."""
    def identify_many(self, texts: Iterable[Text], threads: int = 0, candidates: int = 3) -> list[Result]:
        """The languages of many texts, in their order; threads 0: one per processor."""
    def languages(self) -> list[Language]: ...
    @property
    def method(self) -> str:
        """'ngram' or 'profile'."""
    @property
    def folder(self) -> str: ...
    @property
    def model_checksum(self) -> int:
        """The checksum the n-gram model read records of its body; 0 by the profiles."""
    @property
    def warnings(self) -> list[str]: ...
