"""mirovant.corpus reads and identifies samples as mirovant-id does: files
that cannot be read, samples longer than identification reads, lines cut
anywhere into parts."""
import os
import subprocess

import pytest

from conftest import FIXTURES, PROGRAM, method_args, run_program
from mirovant.corpus import (FilesPart, Job, LinesPart, OtherLanguages, Settings, identifier_for, identify_part,
                             languages_digest, part_file_name, split_lines)
from mirovant.output import OutputOptions


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """Files of every kind mirovant-id meets, by name relative to their folder."""
    folder = tmp_path_factory.mktemp("files")
    snippets = (FIXTURES / "snippets.txt").read_bytes()
    (folder / "snippets.txt").write_bytes(snippets)
    (folder / "long.txt").write_bytes(snippets * 20)          # more than the n-grams' megabyte
    (folder / "zeros.bin").write_bytes(bytes(33 << 20))       # more than the profiles read, all one code
    (folder / "empty.txt").write_bytes(b"")
    (folder / "unreadable.txt").write_bytes(b"secret")
    (folder / "unreadable.txt").chmod(0)
    (folder / "a folder").mkdir()
    names = ["snippets.txt", "long.txt", "zeros.bin", "empty.txt", "missing.txt", "no/such/folder.txt",
             "a folder", "unreadable.txt", "snippets.txt"]
    if os.geteuid() == 0:  # root reads anything
        names.remove("unreadable.txt")
    return folder, names


@pytest.mark.parametrize("method", ["default", "profile"])
@pytest.mark.parametrize("args, options", [
    ([], OutputOptions()),
    (["--format", "json", "--all", "--top", "2"], OutputOptions(format="json", all=True, top=2)),
])
def test_files_as_mirovant_id_reads_them(method, args, options, files, tmp_path):
    folder, names = files
    job = Job(Settings(method=method, profile_measures=options.all), options, threads=2, folder=str(tmp_path),
              cwd=str(folder))
    # Named relative to the job's folder, whatever this process's is.
    done = identify_part(job, 7, FilesPart([os.fsencode(name) for name in names]))
    expected, said = run_program_in(folder, *method_args(method), *args, *names)
    assert done.output == expected
    assert (tmp_path / part_file_name(7, options)).read_bytes() == expected
    assert done.diagnostics == said.replace(b"mirovant-id: ", b"")
    assert (done.samples, done.failed) == (len(names), len(FAILING & set(names)))


# Not identified by either method: nothing read, or nothing to identify.
FAILING = {"zeros.bin", "empty.txt", "missing.txt", "no/such/folder.txt", "a folder", "unreadable.txt"}


def run_program_in(folder, *args):
    """mirovant-id's standard output and error, run in folder."""
    done = subprocess.run([PROGRAM, *map(str, args)], cwd=folder, capture_output=True, check=False)
    return done.stdout, done.stderr


@pytest.mark.parametrize("method", ["default", "profile"])
def test_lines_in_parts_as_one_run(method, tmp_path):
    # CR LF, an empty last line, and one longer than the n-grams read, in
    # parts of every size: the same lines, numbered on.
    data = (FIXTURES / "edge_lines.txt").read_bytes() + b"x" * (3 << 20) + b"\r\nDas ist ein Satz.\r\n\nlast"
    path = tmp_path / "lines.txt"
    path.write_bytes(data)
    options = OutputOptions(format="json", top=1)
    expected = run_program(*method_args(method), "--lines", "--format", "json", "--top", "1", path)[0]
    lines, rest = split_lines(data)
    assert rest == b""
    job = Job(Settings(method=method), options)
    for size in (1, 5, len(lines)):
        parts = [LinesPart(os.fsencode(path), first + 1, lines[first:first + size])
                 for first in range(0, len(lines), size)]
        assert b"".join(identify_part(job, i, part).output for i, part in enumerate(parts)) == expected


def test_a_process_that_read_other_languages(tmp_path):
    # The same settings, but the digest of another reading: refused before
    # any line is identified or written.
    settings = Settings(method="profile")
    ident = identifier_for(settings)
    digest = languages_digest(ident, settings)
    assert digest != languages_digest(identifier_for(Settings()), Settings())
    assert digest != languages_digest(identifier_for(Settings(only=("deu",))), Settings(only=("deu",)))
    part = LinesPart(b"", 1, [b"Das ist ein Satz."])
    job = Job(settings, OutputOptions(), folder=str(tmp_path), languages=digest)
    assert identify_part(job, 0, part).samples == 1
    with pytest.raises(OtherLanguages, match="not the languages the run was started with"):
        identify_part(job._replace(languages=bytes(32)), 1, part)
    assert sorted(p.name for p in tmp_path.iterdir()) == [part_file_name(0, OutputOptions())]
    # A folder this process cannot use, at the path the run was started with.
    elsewhere = job._replace(settings=Settings(languages=str(tmp_path / "none"), method="profile"))
    with pytest.raises(OtherLanguages, match="none: no mirovant.lst"):
        identify_part(elsewhere, 2, part)
