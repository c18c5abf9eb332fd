"""What the module takes as a text and as options, and how it refuses the
rest: a Python exception with a message that says what was wrong."""
import pytest

import mirovant
import mirovant.output
from conftest import identifier, method_args, program_json, result_key


@pytest.mark.parametrize("text, error, message", [
    (None, TypeError, "text must be str or bytes, not NoneType"),
    (42, TypeError, "not int"),
    (bytearray(b"Das ist ein Satz."), TypeError, "not bytearray"),
    ("Das ist \ud800 ein Satz.", ValueError, "cannot be encoded as UTF-8"),
    ("\udcff", ValueError, "surrogates not allowed"),
])
def test_a_text_that_is_not_one(text, error, message):
    with pytest.raises(error, match=message):
        identifier().identify(text)
    with pytest.raises(error, match=r"texts\[1\]"):
        identifier().identify_many(["Das ist ein Satz.", text])


@pytest.mark.parametrize("texts", ["Das ist ein Satz.", b"Das ist ein Satz.", None, 3])
def test_texts_must_be_an_iterable_of_texts(texts):
    with pytest.raises(TypeError, match="texts must be an iterable"):
        identifier().identify_many(texts)


def test_str_is_its_utf8_bytes():
    ident = identifier()
    for text in ("Ceci est une phrase en français.", "Привет, мир! Это предложение.", "日本語の文章です。"):
        assert result_key(ident.identify(text)) == result_key(ident.identify(text.encode("utf-8")))


def test_bytes_that_are_not_utf8_give_an_unreliable_answer(tmp_path):
    # Latin-1 and random bytes are identified or not, as mirovant-id does,
    # and never marked reliable; no exception.
    latin1 = "Ceci est une très longue phrase écrite en français à l'ancienne.".encode("latin-1")
    noise = bytes(range(128, 256)) * 3
    path = tmp_path / "bytes.txt"
    path.write_bytes(latin1 + b"\n" + noise + b"\n")
    for method in ("default", "profile"):
        expected = program_json("--lines", *method_args(method), path)
        for text, record in zip((latin1, noise), expected):
            r = identifier(method).identify(text)
            assert r.reliable is False
            assert (r.language, r.status) == (record.get("language", "und"), record.get("status", 0))


def test_a_folder_that_cannot_be_used(tmp_path):
    assert issubclass(mirovant.Error, RuntimeError)
    missing = tmp_path / "no such folder"
    with pytest.raises(mirovant.Error, match="no such folder") as raised:
        mirovant.Identifier(missing)
    assert raised.value.failure == "no_languages"
    with pytest.raises(mirovant.Error, match=str(tmp_path)):
        mirovant.Identifier(str(tmp_path))  # there, but no list in it
    with pytest.raises(mirovant.Error, match="Klingon") as raised:
        mirovant.Identifier(only=["fra", "Klingon"])
    assert raised.value.failure == "unknown_language"


@pytest.mark.parametrize("options, error, message", [
    ({"method": "bayes"}, ValueError, "method must be 'default', 'ngram' or 'profile'"),
    ({"prior": "census"}, ValueError, "prior must be 'default', 'population' or 'uniform'"),
    ({"method": "profile", "prior": "uniform"}, mirovant.Error, "a prior is for the n-gram method"),
    ({"only": 3}, TypeError, "only must be None, a str or an iterable of str"),
    ({"ignore": ["fra", None]}, TypeError, "ignore must hold str"),
    ({"languages": 3}, TypeError, "int"),
])
def test_options_that_are_not_understood(options, error, message):
    with pytest.raises(error, match=message):
        mirovant.Identifier(**options)


def test_counts_out_of_range():
    ident = identifier()
    with pytest.raises(ValueError, match="candidates must be 0 or more"):
        ident.identify("Das ist ein Satz.", candidates=-1)
    with pytest.raises(ValueError, match="threads must be 0 or more"):
        ident.identify_many(["Das ist ein Satz."], threads=-2)
    assert ident.identify("Das ist ein Satz.", candidates=0).candidates == []
    # More than there are languages: as many as mirovant-id's most (256) gives.
    for method in ("default", "profile"):
        record = program_json("--top", "256", *method_args(method), "-", stdin=b"Das ist ein Satz.")[0]
        shown = identifier(method).identify("Das ist ein Satz.", candidates=1000).candidates
        assert len(shown) == len(record["candidates"]) > 20


def test_a_result_that_is_not_identified():
    r = identifier().identify("12345 67890 !!!")
    assert (r.status, r.identified, r.language, r.code, r.method) == (mirovant.NO_TEXT, False, "und", "und", None)
    assert (r.failure, r.legacy_code) == ("no_text", 0)
    found = identifier().identify("Ceci est une phrase en français.")
    assert (found.failure, found.legacy_code, found.status) == (None, 0, 0)
    assert r.error and r.error in repr(r)
    with pytest.raises(AttributeError):
        r.language = "French"
    with pytest.raises(TypeError):
        mirovant.Result()


@pytest.mark.parametrize("type_, call", [
    (mirovant.Identifier, lambda made: made.languages()),
    (mirovant.Identifier, repr),
    (mirovant.Identifier, lambda made: made.method),
    (mirovant.Identifier, lambda made: made.identify_many(["Das ist ein Satz."])),
    (mirovant.Result, lambda made: made.language),
    (mirovant.Result, lambda made: mirovant.output.result_line(made, "ngram", mirovant.output.OutputOptions())),
], ids=["languages", "repr", "method", "identify_many", "result", "row"])
def test_an_object_that_init_did_not_make(type_, call):
    # __new__ without __init__ holds no C++ object: a TypeError, not a crash.
    with pytest.raises(TypeError, match="not initialised"):
        call(type_.__new__(type_))


def test_an_empty_name_is_no_folder():
    with pytest.raises(ValueError, match="languages must name a folder"):
        mirovant.Identifier("")
