"""mirovant: which language a text is in.

    >>> import mirovant
    >>> identifier = mirovant.Identifier()          # the shipped languages
    >>> result = identifier.identify("Ceci est une phrase en français.")
    >>> result.language, result.code, result.reliable
    ('French', 'fra', True)

Two methods answer. The n-gram method (the default, where the languages
folder has a model) weighs the text's letters, letter sequences and words
against every language; its score is the answer's share of the likelihood.
The profile method compares the profile of the text's most frequent byte
codes and their pairs with every language's; its score is the mean of two
correlations. The answers are those of the program mirovant-id, to the bit.

Identifier reads the languages once; identify takes one text and
identify_many a list of them on threads. Both let other Python threads run
while they work, and one Identifier may be used by many threads at once.
A text is a str (identified as its UTF-8 bytes) or bytes (as they are).

A text that cannot be identified gives a Result with a status and an
error, not an exception; a languages folder that cannot be used raises
mirovant.Error.

The submodule mirovant.output writes results as mirovant-id's lines (TSV
or JSON), mirovant.reliability holds the rules that mark an answer
reliable, and mirovant.corpus identifies parts of a corpus as mirovant-id
reads it (see the program mirovant-dask).
"""

from ._mirovant import (  # noqa: F401
    NO_TEXT,
    NOT_OPEN,
    OUT_OF_MEMORY,
    Answer,
    Error,
    Identifier,
    Language,
    Result,
    __version__,
)

# Shown, and pickled, under the package's name.
for _type in (Identifier, Result):
    _type.__module__ = __name__
del _type

__all__ = [
    "Identifier",
    "Result",
    "Answer",
    "Language",
    "Error",
    "NO_TEXT",
    "NOT_OPEN",
    "OUT_OF_MEMORY",
    "__version__",
]
