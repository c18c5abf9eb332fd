"""mirovant.reliability is the rule the library marks its answers by."""
import pytest

import mirovant
from conftest import SOURCE
from mirovant import reliability


def test_the_rule_of_the_answers(texts):
    # By the profiles, on the texts as they are (raw: the rule sees the
    # bytes given), cut around the rule's length bars.
    ident = mirovant.Identifier(SOURCE / "languages", method="profile", raw=True)
    cut = [t[:n] for t in texts[::3] for n in (24, 25, 60, 249, 250, 1000)]
    marks = []
    for text, r in zip(cut, ident.identify_many(cut, candidates=2)):
        if not r.identified:
            continue
        first, second = (c.score for c in r.candidates)
        plain = reliability.plain_text(text[:r.used_bytes])
        assert reliability.profile_reliable(first, second, r.used_bytes, plain) == r.reliable, text
        marks.append(r.reliable)
    assert True in marks and False in marks


def test_other_bars():
    rule = reliability.profile_rule()
    assert reliability.profile_reliable(0.8, 0.6, 300, rule=rule)
    assert not reliability.profile_reliable(0.8, 0.6, 300, rule=reliability.ProfileRule(min_score=0.9))
    assert reliability.required_lead(125, reliability.ProfileRule(min_lead=0.01, lead_bytes=250)) == pytest.approx(0.02)
    assert reliability.ngram_reliable(1.0, 25) and not reliability.ngram_reliable(1.0, 24)
    # The library's bar is in its working precision: the float that
    # min_share shows of 0.99 is below it.
    assert reliability.ngram_rule().min_share == 0.99
    assert not reliability.ngram_reliable(0.99, 25)
    assert not reliability.ngram_reliable(0.9985, 25, rule=reliability.NgramRule(min_share=0.999))
