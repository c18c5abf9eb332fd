"""Parts of a corpus identified as mirovant-id identifies them, for programs
that spread a corpus over processes or machines (mirovant-dask).

A part is a run of lines of one input, or a list of files. identify_part
identifies it with the Identifier this process keeps for the job's
settings (made at its first part), formats the results as mirovant-id's
lines (mirovant.output), and writes them to the part's file when the job
names a folder.

The samples are those mirovant-id reads: a line without its line end (LF
or CR LF); a file's bytes. Identification reads at most SampleLimit bytes
of a sample; a longer one is identified from that many, and marked so.
"""

import errno
import hashlib
import os
import stat
import threading
import warnings
from typing import List, NamedTuple, Optional, Tuple, Union

from . import Error, Identifier, _mirovant
from .output import Failure, OutputOptions, diagnostic, quiet, result_line

__all__ = ["Settings", "Job", "LinesPart", "FilesPart", "PartResult", "OtherLanguages", "identifier_for",
           "languages_digest", "sample_limit", "read_sample", "read_failure", "finish_long", "split_lines", "identify_part", "part_file_name"]

NGRAM_BYTES = (1 << 20) + 4   # the n-grams read a megabyte, and a character more to cut before it
PROFILE_BYTES = 32 << 20      # the profiles' counts fill long before this in any text


class Settings(NamedTuple):
    """What an Identifier is made with (its arguments)."""
    languages: Optional[str] = None
    method: str = "default"
    only: Tuple[str, ...] = ()
    ignore: Tuple[str, ...] = ()
    profile_measures: bool = False
    raw: bool = False
    prior: str = "default"


class Job(NamedTuple):
    """What every part of one run is identified with and written as."""
    settings: Settings
    output: OutputOptions
    threads: int = 0                  # identify_many's threads in each part; 0: one per processor
    folder: Optional[str] = None      # where the parts' files go; None: none is written
    return_output: bool = True        # give the lines back to the caller
    cwd: str = "."                    # relative file names are taken from here
    languages: Optional[bytes] = None  # languages_digest of the caller's Identifier; None: not checked


class LinesPart(NamedTuple):
    """Lines of one input: name (b"" for standard input alone), the number of
    the first (from 1, or 0 for a sample named by the input itself), and the
    samples: each a line's bytes (cut after SampleLimit + 1 bytes) or the
    Failure of an input that could not be read."""
    name: bytes
    first_line: int
    samples: List[Union[bytes, Failure]]


class FilesPart(NamedTuple):
    """Files, each a sample: a name, read by the process that identifies it,
    or a (name, bytes) pair already read (standard input)."""
    files: List[Union[bytes, Tuple[bytes, bytes]]]


class PartResult(NamedTuple):
    index: int
    output: bytes        # the lines for standard output (b"" unless the job returns them)
    diagnostics: bytes   # the lines for standard error, each ending in a line feed
    samples: int
    failed: int          # samples that were not identified


class OtherLanguages(RuntimeError):
    """The languages this process read for a job are not those of the
    program that sent it (another folder at the same path, another model),
    or it could not read them."""


_identifiers = {}
_digests = {}
_identifiers_lock = threading.Lock()


def identifier_for(settings: Settings) -> Identifier:
    """The Identifier of these settings in this process, made once."""
    with _identifiers_lock:
        identifier = _identifiers.get(settings)
        if identifier is None:
            with warnings.catch_warnings():  # the program that started the run has told of them
                warnings.simplefilter("ignore", RuntimeWarning)
                identifier = Identifier(settings.languages, settings.method, list(settings.only),
                                        list(settings.ignore), settings.profile_measures, settings.raw,
                                        settings.prior)
            _identifiers[settings] = identifier
        return identifier


def languages_digest(identifier: Identifier, settings: Settings) -> bytes:
    """What tells one reading of the languages from another, wherever its
    folder is: the method, the languages scored, the n-gram model's
    checksum, and the bytes of the profiles where they are used. Raises
    OSError where a file cannot be read."""
    scored = [(language.name, language.code, language.tag) for language in identifier.languages()]
    digest = hashlib.sha256(repr((identifier.method, scored)).encode("utf-8", "surrogateescape"))
    digest.update(identifier.model_checksum.to_bytes(8, "little"))
    if identifier.method == "profile" or settings.profile_measures:
        for language in identifier.languages():  # each file is its path, in the folder
            with open(os.fsencode(language.file), "rb") as profile:
                digest.update(profile.read())
    return digest.digest()


def _check_languages(identifier: Identifier, job: Job) -> None:
    if job.languages is None:
        return
    with _identifiers_lock:
        digest = _digests.get(job.settings)
        if digest is None:
            try:
                digest = _digests[job.settings] = languages_digest(identifier, job.settings)
            except OSError as e:
                raise OtherLanguages(f"{identifier.folder}: {e.strerror}") from None
    if digest != job.languages:
        raise OtherLanguages(f"{identifier.folder}: not the languages the run was started with "
                             "(another folder or another model at that path)")


def sample_limit(identifier: Identifier, settings: Settings) -> int:
    """The bytes of a sample identification reads: the profiles' limit when
    they answer or give their measures, else the n-grams'."""
    profiles = identifier.method == "profile" or settings.profile_measures
    return PROFILE_BYTES if profiles else NGRAM_BYTES


def _directory_of_exists(path: bytes) -> bool:
    slash = path.rfind(b"/")
    if slash < 0:
        return os.access(".", os.F_OK)
    if slash == 0:
        return True
    try:
        return stat.S_ISDIR(os.stat(path[:slash]).st_mode)
    except (OSError, ValueError):
        return False


def _file_error_code(error: int, path: bytes) -> int:
    """The run-time error number mirovant gives a file that cannot be opened
    or read."""
    if error == errno.ENOENT:
        return 2 if _directory_of_exists(path) else 3
    if error == errno.ENOTDIR:
        return 3
    if error in (errno.EMFILE, errno.ENFILE):
        return 4
    if error in (errno.EACCES, errno.EPERM, errno.EROFS, errno.EISDIR, errno.ETXTBSY):
        return 5
    if error in (errno.ENOSPC, errno.EDQUOT):
        return 101
    if error == errno.EFBIG:
        return error
    if error == errno.EIO:
        return 100
    return error if 0 < error < 100 else 100


def read_failure(error: int, path: bytes) -> Failure:
    """The Failure of a file that cannot be read, as mirovant-id reports it."""
    return Failure(_file_error_code(error, path), os.strerror(error))


def read_sample(path: bytes, limit: int) -> bytes:
    """A file's bytes, at most limit + 1 of them (more than limit: the file
    is longer). Raises OSError as opening or reading does; a folder is
    EISDIR."""
    if not path or b"\0" in path:
        raise OSError(errno.ENOENT, os.strerror(errno.ENOENT))
    fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    try:
        if stat.S_ISDIR(os.fstat(fd).st_mode):
            raise OSError(errno.EISDIR, os.strerror(errno.EISDIR))
        blocks = []
        size = 0
        while size <= limit:
            block = os.read(fd, min(1 << 20, limit + 1 - size))
            if not block:
                break
            blocks.append(block)
            size += len(block)
        return b"".join(blocks)
    finally:
        os.close(fd)


def finish_long(result, limit: int):
    """The result of a sample longer than limit, identified from its first
    limit bytes: marked truncated; by the profiles, a failure unless their
    counts filled before those bytes ended (the text is then nearly all
    blanks or control bytes)."""
    if result.status != 0:
        return result
    if limit == PROFILE_BYTES and not result.measures_truncated:
        return Failure(1, f"more than {PROFILE_BYTES >> 20} MB before a byte code's count is full "
                          "(nearly all blanks or control bytes): not identified")
    return _mirovant.truncated_result(result)


def split_lines(data: bytes, final: bool = True) -> Tuple[List[bytes], bytes]:
    """The complete lines of data without their line ends (LF, or CR LF), and
    the rest after the last LF; with final, a rest that is not empty is a
    last line too."""
    lines = data.split(b"\n")
    rest = lines.pop()
    lines = [line[:-1] if line.endswith(b"\r") else line for line in lines]
    if final and rest:
        lines.append(rest)
        rest = b""
    return lines, rest


def part_file_name(index: int, output: OutputOptions) -> str:
    return f"part-{index:06d}." + ("jsonl" if output.format == "json" else "tsv")


def identify_part(job: Job, index: int, part: Union[LinesPart, FilesPart]) -> PartResult:
    """Identifies a part and writes its lines: to the part's file in
    job.folder (whole or not at all), and back in the result when
    job.return_output."""
    try:
        identifier = identifier_for(job.settings)
    except Error as e:
        if job.languages is None:
            raise
        raise OtherLanguages(str(e)) from None
    _check_languages(identifier, job)
    limit = sample_limit(identifier, job.settings)
    method = identifier.method
    if isinstance(part, LinesPart):
        samples = [(part.name, part.first_line + i if part.first_line else 0, sample)
                   for i, sample in enumerate(part.samples)]
    else:
        samples = []
        for item in part.files:
            name, text = item if isinstance(item, tuple) else (item, None)
            if text is None:
                path = name if name.startswith(b"/") else os.path.join(os.fsencode(job.cwd), name)
                try:
                    text = read_sample(path, limit)
                except OSError as e:
                    text = read_failure(e.errno, path)
            samples.append((name, 0, text))

    texts = [text[:limit] for _, _, text in samples if isinstance(text, bytes)]
    found = iter(identifier.identify_many(texts, threads=job.threads, candidates=job.output.top))
    lines, diagnostics, failed = [], [], 0
    for name, line, text in samples:
        if isinstance(text, bytes):
            result = next(found)
            if len(text) > limit:
                result = finish_long(result, limit)
        else:
            result = text
        lines.append(result_line(result, method, job.output, name, line))
        if quiet(result, line, isinstance(part, LinesPart)):
            continue
        if said := diagnostic(result, name, line):
            diagnostics.append(said + b"\n")
        failed += result.status != 0
    output = b"".join(lines)
    if job.folder is not None:
        target = os.path.join(job.folder, part_file_name(index, job.output))
        with open(target + ".tmp", "wb") as f:
            f.write(output)
        os.replace(target + ".tmp", target)
    return PartResult(index, output if job.return_output else b"", b"".join(diagnostics), len(samples), failed)
