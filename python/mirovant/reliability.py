"""The rules by which the library marks an answer reliable, with their bars.

    >>> from mirovant import reliability
    >>> rule = reliability.profile_rule()          # the bars the library uses
    >>> reliability.profile_reliable(0.8, 0.7, 300, rule=rule)
    True

By the profiles (ProfileRule): the text used is plain (plain_text), has at
least min_bytes bytes, its best average is at least min_score, and it leads
the second language's by required_lead: min_lead, or min_lead x lead_bytes
/ bytes for a text shorter than lead_bytes. By n-grams (NgramRule): a plain
text of at least min_bytes bytes in a script a scored language writes,
whose best language has at least min_share of the likelihood.

The functions take other bars (rule=...), for calibrating them
(tools/reliability); without, those of profile_rule() and ngram_rule().
"""

from ._mirovant import (  # noqa: F401
    NgramRule,
    ProfileRule,
    ngram_reliable,
    ngram_rule,
    plain_text,
    profile_reliable,
    profile_rule,
    required_lead,
)

for _type in (NgramRule, ProfileRule):
    _type.__module__ = __name__
del _type

__all__ = ["ProfileRule", "NgramRule", "profile_rule", "ngram_rule", "profile_reliable", "required_lead",
           "ngram_reliable", "plain_text"]
