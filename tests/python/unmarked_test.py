"""Text typed without its accents, tones and dots is named as the same text
with them, by the shipped model."""
import re
import unicodedata

import pytest

from conftest import identifier

# One everyday sentence per language, with its marks. Czech and Romanian
# without their marks are still read as a neighbour at this length (a model
# of text without marks learns them from one paragraph in eight: at 50
# bytes 80% and 96% right on the evaluation's dev half): marked as expected
# to fail, so that the day they pass is seen.
SENTENCES = [
    ("Yoruba", "Ọmọ náà lọ sí ọjà láti ra oúnjẹ fún ìyá rẹ̀ lánàá.", None),
    ("Vietnamese", "Hôm nay trời đẹp nên chúng tôi đi dạo trong công viên.", None),
    ("Romanian", "Mâine dimineață mergem împreună la piață să cumpărăm legume.", "without marks: Sardinian"),
    ("Czech", "Zítra ráno pojedeme vlakem do Brna navštívit babičku.", "without marks: Croatian"),
    ("Polish", "Jutro rano pojedziemy pociągiem do Krakowa odwiedzić babcię.", None),
    ("Turkish", "Yarın sabah trenle İstanbul'a gidip büyükannemi ziyaret edeceğiz.", None),
    ("French", "Demain matin, nous irons à la gare pour prendre le train de sept heures.", None),
]
CASES = [pytest.param(language, sentence, id=language,
                      marks=[pytest.mark.xfail(strict=True, reason=known)] if known else [])
         for language, sentence, known in SENTENCES]
MARKS = re.compile("[\u0300-\u036f]")


def unmarked(text):
    return unicodedata.normalize("NFC", MARKS.sub("", unicodedata.normalize("NFD", text)))


@pytest.mark.parametrize("language, sentence", CASES)
def test_same_language_with_and_without_marks(language, sentence):
    bare = unmarked(sentence)
    assert bare != sentence
    ident = identifier()
    assert (ident.identify(sentence).language, ident.identify(bare).language) == (language, language)
