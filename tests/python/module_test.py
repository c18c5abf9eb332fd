"""The module answers as mirovant-id does, on one thread or many, and lets
other Python threads run while it works."""
import json
import multiprocessing
import os
import pickle
import random
import signal
import threading
import time
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

import pytest

import mirovant
from conftest import METHODS, identifier, method_args, program_json, result_key, run_program
from mirovant.output import score_text


def answer_fields(answer):
    return {"language": answer.language, "code": answer.code, "tag": answer.tag, "score": score_text(answer.score)}


@pytest.mark.parametrize("method", METHODS)
def test_same_answers_as_mirovant_id(method, texts, text_file):
    out, _ = run_program("--format", "json", "--top", "3", "--lines", *method_args(method), text_file)
    expected = [json.loads(line, parse_float=str) for line in out.decode("utf-8").splitlines()]
    ident = identifier(method)
    assert len(expected) == len(texts)
    for text, record in zip(texts, expected):
        r = ident.identify(text)
        if "error" in record:
            assert (r.status, r.error, r.language) == (record["status"], record["error"], "und"), text
            continue
        assert r.status == 0 and r.error == ""
        assert answer_fields(r) == {k: record[k] for k in ("language", "code", "tag", "score")}, text
        assert (r.reliable, r.method) == (record["reliable"], record["method"]), text
        assert [answer_fields(a) for a in r.candidates] == record["candidates"], text
        assert r.truncated is False
        if method == "profile":  # its own measures; the average is the answer
            assert {key: answer_fields(getattr(r, key)) for key in ("n1", "n2")} == \
                {key: record[key] for key in ("n1", "n2")}, text
            assert r.average == (r.candidates[0] if r.candidates else (r.language, r.code, r.score, r.tag))
        else:
            assert (r.average, r.n1, r.n2) == (None, None, None)


def test_profile_measures_as_mirovant_id_all(texts, text_file):
    out, _ = run_program("--format", "json", "--all", "--lines", text_file)
    expected = [json.loads(line, parse_float=str) for line in out.decode("utf-8").splitlines()]
    ident = identifier(profile_measures=True)
    for text, record in zip(texts, expected):
        r = ident.identify(text)
        if "error" in record:
            assert r.status == record["status"]
            continue
        assert r.method == "ngram"
        assert {key: answer_fields(getattr(r, key)) for key in ("average", "n1", "n2")} == \
            {key: record[key] for key in ("average", "n1", "n2")}, text


@pytest.mark.parametrize("method", METHODS)
def test_languages_as_mirovant_id_lists_them(method):
    for only in (None, "deu,fra,Italian"):
        args = method_args(method) + (["--only", only] if only else [])
        out, status = run_program("--list-languages", *args)
        assert status == 0
        listed = [tuple(line.split("\t")) for line in out.decode("utf-8").splitlines()]
        ident = mirovant.Identifier(method=method, only=only)
        assert [(lang.name, lang.code, lang.file) for lang in ident.languages()] == listed
    assert len(listed) == 3


def test_only_and_ignore_as_mirovant_id(texts, text_file):
    # A str of names separated by commas, as the program takes them, or a list.
    for only, ignore in (("deu,fra", None), (["eng", "Spanish"], ["spa"]), (None, ("fra", "cat"))):
        args = (["--only", ",".join([only] if isinstance(only, str) else only)] if only else [])
        args += ["--ignore", ",".join(ignore)] if ignore else []
        expected = program_json("--top", "2", "--lines", *args, text_file)
        ident = mirovant.Identifier(only=only, ignore=ignore)
        for text, record in zip(texts, expected):
            r = ident.identify(text, candidates=2)
            if "error" not in record:
                assert [a.code for a in r.candidates] == [c["code"] for c in record["candidates"]]


def test_prior_as_mirovant_id(texts, tmp_path):
    # Short lines, where the prior counts: the first word and the first two
    # words of each fixture line.
    short = []
    for text in texts:
        words = text.split()
        short += [b" ".join(words[:1]), b" ".join(words[:2])] if words else []
    path = tmp_path / "short.txt"
    path.write_bytes(b"\n".join(short) + b"\n")
    answers = {}
    for prior in ("population", "uniform"):
        out, _ = run_program("--format", "json", "--top", "2", "--lines", "--prior", prior, path)
        expected = [json.loads(line, parse_float=str) for line in out.decode("utf-8").splitlines()]
        results = identifier(prior=prior).identify_many(short, candidates=2)
        assert len(expected) == len(results) == len(short)
        for text, record, r in zip(short, expected, results):
            assert (r.language, score_text(r.score)) == (record["language"], record["score"]), text
            assert [answer_fields(a) for a in r.candidates] == record.get("candidates", []), text
        answers[prior] = [r.language for r in results]
    # The default is the population prior: the folder has prior.tsv.
    assert [r.language for r in identifier().identify_many(short)] == answers["population"]
    changed = sum(a != b for a, b in zip(answers["population"], answers["uniform"]))
    assert 0 < changed < len(short) // 4


def test_identifier_properties():
    ident = identifier("profile")
    assert ident.method == "profile"
    assert identifier().method == "ngram"
    assert ident.folder == str(ident.languages()[0].file).rsplit("/", 1)[0]
    assert ident.folder in repr(ident)
    out, _ = run_program("--version")
    assert out.decode().split() == ["mirovant-id", mirovant.__version__]


@pytest.mark.parametrize("method", METHODS)
def test_identify_many_agrees_with_identify(method, texts):
    ident = identifier(method)
    one_by_one = [result_key(ident.identify(t, candidates=4)) for t in texts]
    for threads in (1, 8):
        many = ident.identify_many(texts, threads=threads, candidates=4)
        assert [result_key(r) for r in many] == one_by_one, threads
    # Any iterable, not only a list.
    assert [result_key(r) for r in ident.identify_many(iter(texts[:40]), candidates=4)] == one_by_one[:40]
    assert ident.identify_many([]) == []


@pytest.mark.parametrize("method", METHODS)
def test_many_python_threads_share_one_identifier(method, texts):
    ident = identifier(method)
    expected = {t: result_key(ident.identify(t)) for t in texts}
    failures = []

    def work(seed):
        order = list(texts)
        random.Random(seed).shuffle(order)
        for t in order:
            if result_key(ident.identify(t)) != expected[t]:
                failures.append(t)
        for t, r in zip(order, ident.identify_many(order, threads=2)):
            if result_key(r) != expected[t]:
                failures.append(t)

    workers = [threading.Thread(target=work, args=(seed,)) for seed in range(8)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert failures == []


def counts_while(call):
    """How far a Python thread counts while call runs, and how long it ran."""
    count = 0
    stop = threading.Event()

    def counter():
        nonlocal count
        while not stop.is_set():
            count += 1

    thread = threading.Thread(target=counter)
    thread.start()
    time.sleep(0.05)
    start_count, start = count, time.perf_counter()
    call()
    counted, elapsed = count - start_count, time.perf_counter() - start
    stop.set()
    thread.join()
    return counted, elapsed


def test_other_threads_run_while_the_library_works(texts):
    ident = identifier()
    # Calls long enough to see: texts enough for a tenth of a second on one
    # thread, and a text of the megabyte the n-grams read.
    many = texts
    while len(many) < len(texts) * 4096:
        started = time.monotonic()
        ident.identify_many(many, threads=1)
        if time.monotonic() - started > 0.1:
            break
        many = many * 2
    long_text = (b" ".join(texts) * 64)[:1 << 20]
    for call in (lambda: ident.identify_many(many, threads=1), lambda: ident.identify(long_text)):
        counted, elapsed = counts_while(call)
        # Held for the whole call, the lock would let the counter run for a
        # switch interval (5 ms) at most.
        assert elapsed > 0.03 and counted > 0, (counted, elapsed)
        baseline, base_elapsed = counts_while(lambda: time.sleep(elapsed))
        assert counted > baseline * 0.2, (counted, baseline)


@pytest.mark.parametrize("method", METHODS)
def test_decoded_or_raw_as_mirovant_id(method, tmp_path):
    sentence = "Ceci est une phrase en français, écrite pour qu'on la reconnaisse."
    texts = [sentence.encode("utf-16"), sentence.encode("utf-32"), sentence.encode("utf-8-sig"),
             __import__("unicodedata").normalize("NFD", sentence).encode("utf-8")]
    paths = []
    for i, text in enumerate(texts):
        paths.append(tmp_path / f"{i}.txt")
        paths[-1].write_bytes(text)
    for raw in (False, True):
        expected = program_json(*method_args(method), *(["--raw"] if raw else []), *paths)
        ident = identifier(method, raw=raw)
        for text, record in zip(texts, expected):
            r = ident.identify(text)
            assert (r.language, score_text(r.score), r.reliable) == \
                (record.get("language", "und"), score_text(record.get("score", 0)), record.get("reliable", False))
    # Decoded, UTF-16 is French; taken raw, it is not identified as such.
    assert identifier(method).identify(texts[0]).language == "French"
    assert identifier(method, raw=True).identify(texts[0]).language != "French"


def test_results_and_identifiers_pickle(texts, monkeypatch, tmp_path):
    ident = identifier(profile_measures=True)
    results = [ident.identify(t, candidates=3) for t in texts[:60]] + [ident.identify(b"\xff\xfe")]
    assert any(r.status != 0 for r in results) and any(r.average is not None for r in results)
    for r in results:
        again = pickle.loads(pickle.dumps(r))
        assert (result_key(again), repr(again), again.candidates, again.average, again.n1, again.n2) == \
            (result_key(r), repr(r), r.candidates, r.average, r.n1, r.n2)
        assert (again.failure, again.legacy_code, again.error, again.method) == (r.failure, r.legacy_code, r.error,
                                                                              r.method)
    # A relative folder is the one it named when the Identifier was made,
    # wherever the pickle is read.
    monkeypatch.chdir(Path(mirovant.Identifier().folder).parent)
    named = mirovant.Identifier("languages", only="deu,fra,eng", prior="uniform")
    monkeypatch.chdir(tmp_path)
    again = pickle.loads(pickle.dumps(named))
    assert (again.method, again.languages()) == (named.method, named.languages())
    expected = [result_key(named.identify(t)) for t in texts[:40]]
    assert [result_key(again.identify(t)) for t in texts[:40]] == expected
    # Sent to other processes, as multiprocessing and a cluster send it.
    with ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        assert [result_key(r) for r in pool.map(named.identify, texts[:40], chunksize=20)] == expected


def test_identify_many_stops_at_ctrl_c(texts):
    ident = identifier()
    batch = list(texts)
    while True:  # a batch that takes a tenth of a second on one thread
        started = time.monotonic()
        ident.identify_many(batch, threads=1)
        once = time.monotonic() - started
        if once > 0.1:
            break
        batch *= 2
    timer = threading.Timer(once, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        ident.identify_many(batch * 100, threads=1)
    # Stopped long before the hundred batches were done.
    assert time.monotonic() - started < 50 * once
    timer.join()
