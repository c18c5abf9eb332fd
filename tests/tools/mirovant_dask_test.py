"""mirovant-dask on a Dask cluster of worker processes on this machine
writes what mirovant-id writes for the same options, byte for byte, on
standard output or as one file a part.

Environment (set by CTest): PYTHONPATH (the build's python folder, which
the workers inherit), MIROVANT_ID, MIROVANT_SOURCE.
"""
import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("MIROVANT_SOURCE", Path(__file__).resolve().parents[2]))
PROGRAM = os.path.abspath(os.environ.get("MIROVANT_ID", "mirovant-id"))
TOOL = SOURCE / "tools" / "mirovant-dask"
FIXTURES = SOURCE / "tests" / "id" / "fixtures"
PART_LINES = 500


@pytest.fixture(scope="module")
def cluster():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                                  scheduler_kwargs={"dashboard": False}, silence_logs=40) as local, distributed.Client(local) as client:
        yield local.scheduler_address, client


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    """A few thousand lines: real text in many languages, with the fixture's
    empty, binary and CR LF lines among them, and a file of them."""
    edges = (FIXTURES / "edge_lines.txt").read_bytes()
    snippets = (FIXTURES / "snippets.txt").read_bytes()
    path = tmp_path_factory.mktemp("corpus") / "corpus.txt"
    path.write_bytes((edges + snippets) * 6)
    return path


def run(argv, cwd=None, stdin=b""):
    done = subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, check=False, timeout=120)
    return done.returncode, done.stdout, done.stderr


def program(*args, cwd=None):
    return run([PROGRAM, *map(str, args)], cwd=cwd)


def tool(*args, cwd=None):
    return run([sys.executable, str(TOOL), *map(str, args)], cwd=cwd)


@pytest.mark.parametrize("args", [
    ["--lines"],
    ["--lines", "--format", "json", "--top", "3", "--all"],
    ["--lines", "--method", "profile", "--top", "2", "--reliable-only"],
    ["--lines", "--prior", "uniform", "--top", "2"],
    ["--lines", "--format", "json", "--only", "deu,fra,eng", "--min-score", "0.99"],
], ids=lambda args: " ".join(args))
def test_lines_as_mirovant_id(cluster, corpus, args):
    address, client = cluster
    status, expected, said = program(*args, corpus)
    # The empty and blank lines are rows of und: no failure, nothing said.
    assert status == 0 and said == b""
    assert b"\tund\t" in expected or b'"und"' in expected
    assert corpus.read_bytes().count(b"\n") > 3000
    got = tool("--scheduler", address, "--part-lines", PART_LINES, *args, corpus)
    assert got == (status, expected, said.replace(b"mirovant-id:", b"mirovant-dask:"))
    # Each worker process identified parts, with an Identifier of its own.
    made = client.run(lambda: len(__import__("mirovant.corpus").corpus._identifiers))
    assert len(made) == 2 and all(count >= 1 for count in made.values()), made


def test_one_file_a_part_written_by_the_workers(cluster, corpus, tmp_path):
    address, _ = cluster
    args = ["--lines", "--format", "json", "--top", "1"]
    expected_status, expected, _ = program(*args, corpus)
    status, out, _ = tool("--scheduler", address, "--part-lines", PART_LINES, "--out", tmp_path / "parts", *args,
                          corpus)
    assert (status, out) == (expected_status, b"")
    parts = sorted((tmp_path / "parts").iterdir())
    lines = corpus.read_bytes().count(b"\n")
    assert [p.name for p in parts] == [f"part-{i:06d}.jsonl" for i in range(-(-lines // PART_LINES))]
    assert all(len(p.read_bytes().splitlines()) == PART_LINES for p in parts[:-1])
    assert b"".join(p.read_bytes() for p in parts) == expected


def test_files_on_a_local_cluster_of_its_own(corpus, tmp_path):
    # Files named relative to the folder the program runs in, one missing:
    # read by the workers of the cluster the program starts.
    for name in ("a.txt", "b.txt"):
        (tmp_path / name).write_bytes(corpus.read_bytes()[:5000] if name == "a.txt" else b"Das ist ein Satz.")
    names = ["a.txt", "missing.txt", "b.txt", "a.txt"]
    for args in ([], ["--format", "json", "--top", "2"]):
        status, expected, said = program(*args, *names, cwd=tmp_path)
        got = tool("--workers", "2", "--part-files", "1", *args, *names, cwd=tmp_path)
        assert got == (status, expected, said.replace(b"mirovant-id:", b"mirovant-dask:")) and status == 1


@pytest.mark.parametrize("args, message", [
    (["--languages", "/no/such/folder", "x.txt"], b"/no/such/folder: no mirovant.lst"),
    (["--only", "Klingon", "x.txt"], b"Klingon"),
    (["--top", "0", "x.txt"], b"--top"),
])
def test_bad_usage_before_any_cluster(args, message):
    status, out, said = tool(*args)
    assert (status, out) == (2, b"") and message in said


def test_a_folder_with_the_parts_of_an_earlier_run(cluster, corpus, tmp_path):
    address, _ = cluster
    parts = tmp_path / "parts"
    args = ["--scheduler", address, "--part-lines", PART_LINES, "--out", parts, "--lines"]
    assert tool(*args, corpus)[0] == 0
    before = {p.name: p.read_bytes() for p in parts.iterdir()}
    assert len(before) > 3
    shorter = tmp_path / "shorter.txt"
    shorter.write_bytes(b"".join(corpus.read_bytes().splitlines(keepends=True)[:PART_LINES + 1]))
    status, out, said = tool(*args, shorter)
    assert (status, out) == (2, b"") and b"holds a part of an earlier run (part-000000.tsv)" in said
    assert {p.name: p.read_bytes() for p in parts.iterdir()} == before


def test_an_out_folder_that_cannot_be_one(corpus, tmp_path):
    a_file = tmp_path / "a-file"
    a_file.write_bytes(b"kept")
    unreadable = tmp_path / "unreadable"
    unreadable.mkdir(mode=0)
    cases = [(a_file, b"Not a directory"), (a_file / "below", b"Not a directory")]
    if os.geteuid() != 0:  # root reads any folder
        cases.append((unreadable, b"Permission denied"))
    for out, reason in cases:
        status, output, said = tool("--out", out, "--lines", corpus)
        assert (status, output) == (2, b""), out
        assert said.startswith(b"mirovant-dask: " + os.fsencode(out) + b": " + reason + b"\n"), said
    assert a_file.read_bytes() == b"kept"


def test_a_relative_languages_folder_is_this_programs(cluster, corpus, tmp_path):
    # The workers run in another folder, which has no "languages" of its own.
    address, client = cluster
    here = tmp_path / "here"
    here.mkdir()
    (here / "languages").symlink_to(SOURCE / "languages")
    assert not any(os.path.exists(os.path.join(cwd, "languages")) for cwd in client.run(os.getcwd).values())
    args = ["--lines", "--top", "2", "--only", "nld,deu,eng"]
    expected = program("--languages", SOURCE / "languages", *args, corpus)
    got = tool("--scheduler", address, "--part-lines", PART_LINES, "--languages", "languages", *args, corpus,
               cwd=here)
    assert got == expected and expected[0] == 0


def test_an_unreachable_scheduler(tmp_path):
    with __import__("socket").socket() as unused:
        unused.bind(("127.0.0.1", 0))
        port = unused.getsockname()[1]
    (tmp_path / "a.txt").write_bytes(b"Das ist ein Satz.")
    done = subprocess.run([sys.executable, str(TOOL), "--scheduler", f"tcp://127.0.0.1:{port}", tmp_path / "a.txt"],
                          capture_output=True, check=False, timeout=120,
                          env={**os.environ, "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"})
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.startswith(b"mirovant-dask: cannot reach the scheduler tcp://127.0.0.1:")
    assert done.stderr.count(b"\n") == 1, done.stderr


def test_long_lines_say_nothing(cluster, corpus, tmp_path):
    address, _ = cluster
    long_lines = tmp_path / "long.txt"
    long_lines.write_bytes((corpus.read_bytes().replace(b"\n", b" ")[:1 << 20] + b"\n") * 3)
    expected = program("--lines", long_lines)
    assert tool("--scheduler", address, "--lines", long_lines) == expected and expected[2] == b""


def test_a_worker_that_read_other_languages(cluster, corpus):
    # As if each worker's folder at that path held another model: what the
    # workers keep of their reading is not the program's.
    address, client = cluster
    folder = str(SOURCE / "languages")  # the program's Settings for it, with every other option left out

    def keep(digest):
        kept = __import__("mirovant.corpus").corpus
        key = kept.Settings(folder)
        if digest is None:
            kept._digests.pop(key, None)
        else:
            kept._digests[key] = digest

    client.run(keep, bytes(32))
    try:
        status, out, said = tool("--scheduler", address, "--languages", SOURCE / "languages", "--lines", corpus)
    finally:
        client.run(keep, None)
    assert (status, out) == (2, b"")
    assert said == b"mirovant-dask: a worker cannot use the run's languages: " + \
        str(SOURCE / "languages").encode() + b": not the languages the run was started with " \
        b"(another folder or another model at that path)\n"
