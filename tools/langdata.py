"""Shared by the language tools: the table of languages, the training texts
made from the sources (see sources.py), running mirovant and reading its
report."""

import re
import subprocess
import unicodedata
from collections import Counter
from pathlib import Path
from typing import NamedTuple

import sources

TOOLS = Path(__file__).resolve().parent
REPO = TOOLS.parent
DEFAULT_PROGRAM = REPO / "build" / "mirovant"

# mirovant counts each byte code at most 65535 times in a sample; a training
# text stops before any code (blanks included) would pass this.
MAX_CODE_COUNT = 65_000

# Source kinds, in the column order of tools/languages.tsv (mediawiki stands
# for both of its parts).
COLUMNS = {"udhr": ["udhr"], "mediawiki": ["mw-core", "mw-ext"],
           "lo-ui": ["lo-ui"], "lo-help": ["lo-help"], "gnome-help": ["gnome-help"],
           "gnome-ui": ["gnome-ui"], "ddtp": ["ddtp"], "firefox": ["firefox"],
           "gnome-apps": ["gnome-apps"]}


class Language(NamedTuple):
    code: str  # ISO 639-3, with -Latn/-Cyrl/-Hans/-Hant where two scripts ship
    slug: str  # profile file name, without .lng
    name: str  # name printed in mirovant's report
    sources: dict  # source kind -> the language's codes in that source


def read_table(path=TOOLS / "languages.tsv"):
    languages = []
    header = None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("%"):
            continue
        fields = line.split("\t")
        if header is None:
            header = fields
            continue
        if len(fields) != len(header):
            raise ValueError(f"{path}: {len(fields)} columns in {line!r}")
        code, slug, name, *columns = fields
        kinds = {}
        for column, value in zip(header[3:], columns):
            if value != "-":
                for kind in COLUMNS[column]:
                    kinds[kind] = value.split(",")
        languages.append(Language(code, slug, name, kinds))
    return languages


def utf8_prefix(data, limit):
    """The longest prefix of data with at most limit bytes that ends on a
    character boundary."""
    if len(data) <= limit:
        return data
    end = limit
    while end > 0 and (data[end] & 0xC0) == 0x80:
        end -= 1
    return data[:end]


def code_counts(line):
    """How often each byte code of a line (a paragraph and its line end)
    enters mirovant's data series: a run of blanks counts once."""
    return Counter(re.sub(rb"[\x00-\x20]+", b" ", line))


def mix(texts, limit=MAX_CODE_COUNT):
    """One training text from several lists of paragraphs: the next
    paragraph always comes from the list that has given the fewest bytes so
    far, and the text ends before any byte code would occur more than limit
    times.  Paragraphs go one per line, as UTF-8."""
    queues = [[p.encode("utf-8") + b"\n" for p in paragraphs] for paragraphs in texts]
    position = [0] * len(queues)
    given = [0] * len(queues)
    totals = {}
    out = bytearray()
    while True:
        open_ = [i for i, q in enumerate(queues) if position[i] < len(q)]
        if not open_:
            break
        i = min(open_, key=lambda i: (given[i], i))
        line = queues[i][position[i]]
        position[i] += 1
        counts = code_counts(line)
        if any(totals.get(c, 0) + n > limit for c, n in counts.items()):
            break
        for c, n in counts.items():
            totals[c] = totals.get(c, 0) + n
        out += line
        given[i] += len(line)
    return bytes(out)


def latin_share(paragraphs):
    """The share of ASCII letters among the letters of the paragraphs."""
    letters = ascii_letters = 0
    for paragraph in paragraphs:
        for c in paragraph:
            if c.isalpha():
                letters += 1
                ascii_letters += c < "\x80"
    return ascii_letters / letters if letters else 0.0


def source_texts(language, kinds=None):
    """{kind: paragraphs} of the language's sources (all, or those in kinds).
    For a language written in another script than Latin, paragraphs mostly
    in Latin letters (names of programs, formats, untranslated terms) are
    dropped."""
    texts = {kind: sources.paragraphs(kind, codes)
             for kind, codes in language.sources.items()
             if kinds is None or kind in kinds}
    if latin_share(p for paragraphs in texts.values() for p in paragraphs) < 0.2:
        texts = {kind: [p for p in paragraphs if latin_share([p]) <= 0.25]
                 for kind, paragraphs in texts.items()}
    return texts


# The combining marks that text is often typed without: accents, tones and
# dots over and under Latin and Greek letters (the blocks of combining
# diacritical marks; not the vowel signs and viramas of other scripts).
_MARKS = re.compile("[\u0300-\u036f\u1ab0-\u1aff\u1dc0-\u1dff\u20d0-\u20ff\ufe20-\ufe2f]")
# A language counts as written with marks when at least this share of its
# words carry one.
MARKED_WORDS = 0.01


def unmark(text):
    """text without its combining marks: NFD, the marks dropped, NFC."""
    return unicodedata.normalize("NFC", _MARKS.sub("", unicodedata.normalize("NFD", text)))


def _latin_or_greek(c):
    return unicodedata.name(c, "").startswith(("LATIN", "GREEK"))


def marked_share(paragraphs):
    """The share of the words (blank-separated, with a letter) of paragraphs
    in Latin or Greek letters that carry a combining mark, or 0 when most
    letters are of another script."""
    words = marked = letters = ours = 0
    for paragraph in paragraphs:
        for word in paragraph.split():
            alpha = [c for c in word if c.isalpha()]
            if not alpha:
                continue
            letters += len(alpha)
            ours += sum(map(_latin_or_greek, alpha))
            words += 1
            marked += unmark(word) != word
    return marked / words if words and ours * 2 > letters else 0.0


# The n-gram model learns text without its marks too: after every
# UNMARKED_EVERY-th paragraph with marks comes a copy of it without them, and
# after every one in a language with marks on at least MOSTLY_MARKED of its
# words, where text typed without them is text of its own (both chosen on the
# dev half of tools/accuracy).
UNMARKED_EVERY = 8
MOSTLY_MARKED = 0.8


def model_text(text):
    """The n-gram model's training text of a language from its training text
    (UTF-8, a paragraph a line): the same, with copies of paragraphs without
    their marks for a language written with marks.  The profiles are made
    from the training text alone."""
    paragraphs = text.decode("utf-8").splitlines()
    share = marked_share(paragraphs)
    if share < MARKED_WORDS:
        return text
    every = 1 if share >= MOSTLY_MARKED else UNMARKED_EVERY
    out = []
    seen = 0
    for paragraph in paragraphs:
        out.append(paragraph)
        bare = unmark(paragraph)
        if bare != paragraph:
            seen += 1
            if seen % every == 0:
                out.append(bare)
    return "".join(f"{p}\n" for p in out).encode("utf-8")


def neighbours_written_without_marks(shares, neighbours=TOOLS / "neighbours.tsv"):
    """The languages ({slug: marked_share}) in a group of close neighbours
    with a member written without marks: there the marks are what tells
    them apart (Northern Sotho's š from Tswana), and their text without
    them would be read as that neighbour."""
    slug = {l.name: l.slug for l in read_table()}
    found = set()
    for line in Path(neighbours).read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("%"):
            members = [slug[n] for n in line.split("\t") if slug.get(n) in shares]
            if any(shares[m] < MARKED_WORDS for m in members):
                found.update(members)
    return found


def write_model_texts(texts, out):
    """The model's training texts of a folder of training texts <slug>.txt,
    into the folder out: model_text, but the training text as it is for a
    language with a close neighbour written without marks."""
    out.mkdir(parents=True, exist_ok=True)
    paths = sorted(texts.glob("*.txt"))
    shares = {p.stem: marked_share(p.read_text(encoding="utf-8").splitlines()) for p in paths}
    plain = neighbours_written_without_marks(shares)
    for path in paths:
        text = path.read_bytes()
        (out / path.name).write_bytes(text if path.stem in plain else model_text(text))


def run_mirovant(program, sample, cwd):
    """Runs mirovant on sample (relative to cwd) and returns its report."""
    result = subprocess.run([str(program), str(sample)], cwd=cwd,
                            capture_output=True, check=False)
    report = result.stdout.decode("utf-8", errors="replace")
    if result.returncode != 0:
        raise RuntimeError(f"{program} {sample} exited {result.returncode}:\n"
                           f"{report}{result.stderr.decode(errors='replace')}")
    return report


MEASURES = ("correlation [n = 1]", "correlation [n = 2]", "geometrical average")
_BEST = re.compile(r"^Best solution \((\d+) tested\):\s*$")
_ANSWER = re.compile(
    r"^\s*(correlation \[n = [12]\]|geometrical average) = (\S+)"
    r" identified as (.*?)\s*$")


def best_answers(report):
    """Yields one (tested, answers) pair for each 'Best solution' block in a
    report, answers being [(name, value)] in the order of MEASURES."""
    lines = report.splitlines()
    for i, line in enumerate(lines):
        best = _BEST.match(line)
        if not best:
            continue
        answers = {}
        for following in lines[i + 1:i + 1 + len(MEASURES)]:
            match = _ANSWER.match(following)
            if match:
                answers[match[1]] = (match[3], match[2])
        if len(answers) != len(MEASURES):
            raise ValueError(f"incomplete answer block after: {line!r}")
        yield int(best[1]), [answers[m] for m in MEASURES]
