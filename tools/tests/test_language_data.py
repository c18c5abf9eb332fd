"""Tests of the language data tools: cleaning the sources, mixing the
training texts, cutting snippets, and the shipped folder being exactly what
tools/make-languages makes.  Run: python3 -m unittest discover tools/tests

The regeneration test needs the mirovant binary (build/mirovant, or
$MIROVANT) and mirovant-model beside it, npm, and apt-get with the Debian package lists (apt-get update);
it is skipped, saying which is missing, when one is not there, and when a
pinned file of the Debian archive is neither cached nor served any more.
"""

import bz2
import functools
import hashlib
import http.server
import lzma
import os
import runpy
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unicodedata
import unittest
from unittest import mock
from pathlib import Path
from types import SimpleNamespace

TOOLS = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOOLS))
import langdata  # noqa: E402
import prior  # noqa: E402
import sources  # noqa: E402

PROGRAM = Path(os.environ.get("MIROVANT", langdata.DEFAULT_PROGRAM))
LANGUAGES = langdata.REPO / "languages"


def missing_for_regeneration():
    """Why the regeneration cannot run here, or None."""
    if not PROGRAM.is_file():
        return f"no {PROGRAM}"
    if not (PROGRAM.parent / "mirovant-model").is_file():
        return f"no {PROGRAM.parent / 'mirovant-model'}"
    for tool in ("npm", "apt-get", "apt-cache", "dpkg-deb"):
        if shutil.which(tool) is None:
            return f"no {tool}"
    needed = sources.debian_needed(langdata.read_table())
    uncached = [(n, v) for n, v in needed
                if not (sources._unpacked(n, v) / ".complete").exists()]
    if uncached:
        policy = subprocess.run(["apt-cache", "policy", *(n for n, _ in uncached)],
                                capture_output=True, text=True).stdout
        known = {}
        for line in policy.splitlines():
            if not line.startswith(" "):
                package = line.rstrip(":")
            else:
                known.setdefault(package, set()).update(line.replace("***", "").split()[:1])
        unknown = [f"{n}={v}" for n, v in uncached if v not in known.get(n, ())]
        if unknown:
            return ("apt cannot fetch the pinned sources " + " ".join(unknown[:5])
                    + (" ..." if len(unknown) > 5 else "")
                    + " (run apt-get update; a version no longer served must be"
                    " repinned in tools/sources.tsv)")
    # Pinned files of the archive: fetched now (once), or the reason they
    # cannot be had any more.  Other faults of the fetch fail the test.
    try:
        sources.archive_needed(langdata.read_table())
    except sources.Unavailable as error:
        return str(error)
    except sources.FetchError:
        pass
    return None


def make_mo(pairs):
    """A little-endian gettext catalogue holding pairs (msgid, msgstr)."""
    ids = [i.encode() for i, _ in pairs]
    strs = [s.encode() for _, s in pairs]
    count = len(pairs)
    head = 28
    table_ids, table_strs = head, head + 8 * count
    data_at = head + 16 * count
    blob, id_table, str_table = b"", b"", b""
    for item in ids:
        id_table += struct.pack("<2I", len(item), data_at + len(blob))
        blob += item + b"\0"
    for item in strs:
        str_table += struct.pack("<2I", len(item), data_at + len(blob))
        blob += item + b"\0"
    return (struct.pack("<7I", 0x950412DE, 0, count, table_ids, table_strs, 0, 0)
            + id_table + str_table + blob)


class Cleaning(unittest.TestCase):
    def test_text_is_nfc_without_invisible_characters(self):
        decomposed = unicodedata.normalize("NFD", "Tiếng Việt\u00ad có\u200b dấu")
        self.assertEqual(sources.clean(f"  {decomposed}\t\n x\x07y "),
                         "Tiếng Việt có dấu x y")
        # No-break spaces are part of real text and stay.
        self.assertEqual(sources.clean("Oui\u00a0!"), "Oui\u00a0!")

    def test_numbering_is_dropped(self):
        for text, expected in [("1. Everyone has rights.", "Everyone has rights."),
                               ("(a) the first case", "the first case"),
                               ("iv) the fourth", "the fourth"),
                               ("§ 3 Text", "Text"),
                               ("1990 was a year", "1990 was a year")]:
            self.assertEqual(sources.plain(text), expected)

    def test_wiki_markup_and_placeholders_are_dropped(self):
        self.assertEqual(
            sources.wiki_text("'''$1''' {{PLURAL:$2|edit|edits}} on "
                              "[[Special:Log|the log]] by <span>[//x.org/a the user]</span>."),
            "edit on the log by the user.")

    def test_interface_accelerators_and_variables_are_dropped(self):
        self.assertEqual(sources.ui_text("~Save the %PRODUCTNAME document as _File…"),
                         "Save the document as File…")
        self.assertEqual(sources.ui_text("$(ARG1) not found"), "not found")

    def test_prose_filter(self):
        self.assertTrue(sources.is_prose("Ein ganz normaler Satz."))
        for junk in ["kurz", "12:30 - 14:45, 16.00 ::", "See https://example.org now please",
                     "a {b} c d e f g h i"]:
            self.assertFalse(sources.is_prose(junk), junk)
        # Vowel signs of Indic and South-East Asian scripts count as letters.
        self.assertTrue(sources.is_prose("प्रत्येक व्यक्ति को स्वतंत्रता है"))
        # Lists of labels and text spaced out letter by letter are not prose;
        # sentences of short words, or with the quotes of a dropped
        # placeholder, are.
        for labels in ["a b c d e f g h i j k l m n o p q r s t u v w x y z aa ab ac ad",
                       "а б в г д ѓ е ж з ѕ и ј к л љ м н њ о п р с т ќ у ф х ц ч",
                       "こ の プ ロ グ ラ ム に よ る 予 測 を 究 極 の も の と 考 え て は な り ま せ ん"]:
            self.assertFalse(sources.is_prose(labels), labels)
        for sentence in ["Ó ti lọ sí ilé rẹ̀ ní àná, ó sì jẹun, ó sì sùn, a kò rí i mọ́ ní ọjà lónìí rárá",
                         'Du er nu logget på som " ". Du kan nu gå videre til " " eller " ".',
                         "मैं तो घर जा रहा हूँ और तुम भी आ जाओ तो हम सब एक साथ खा लें और फिर सो जाएँ"]:
            self.assertTrue(sources.is_prose(sentence), sentence)

    def test_html_blocks_skip_navigation_and_code(self):
        page = ("<body><header><p>Help for it</p></header><h1>Title</h1>"
                "<p>Run <code>ls -l</code> now,<br>then stop.</p>"
                "<p class='bascode'>Dim x</p><li>An item</li></body>")
        self.assertEqual([sources.clean(t) for t in sources.html_blocks(page, ("bascode",))],
                         ["Title", "Run now, then stop.", "An item"])

    def test_mo_catalogue_pairs_in_order(self):
        with tempfile.TemporaryDirectory() as work:
            path = Path(work, "x.mo")
            path.write_bytes(make_mo([("", "header"), ("ctx\x04Open", "Öffnen"),
                                      ("file\x00files", "Datei\x00Dateien")]))
            self.assertEqual(sources.mo_messages(path),
                             [("Open", "Öffnen"), ("file\x00files", "Datei\x00Dateien")])

    def test_fluent_messages_give_their_text(self):
        ftl = ("# A comment\n"
               "-brand-short-name = Firefox\n"
               "    .gender = masculine\n"
               "restart = { -brand-short-name } muss neu starten.\n"
               "open-tabs =\n"
               "    .label = Tabs öffnen\n"
               "    .accesskey = T\n"
               "tabs-count =\n"
               "    { $count ->\n"
               "        [one] Ein Tab ist offen\n"
               "       *[other] { $count } Tabs sind offen\n"
               "    }\n"
               "long = Erste Zeile,\n"
               "\n"
               "    zweite Zeile mit <a data-l10n-name=\"url\">Verweis</a> und { \"{\" }.\n")
        self.assertEqual([sources.mozilla_text(v) for v in sources.fluent_values(ftl)],
                         ["muss neu starten.", "Tabs öffnen", "Tabs sind offen",
                          "Erste Zeile, zweite Zeile mit Verweis und {."])

    def test_properties_values_without_keys_and_escapes(self):
        text = ("# comment\nsaveAs.label = Speichern unter \\u2026\n"
                "saveAs.accesskey = S\nlong = Eine Zeile, \\\n   weiter mit %1$S.\n")
        self.assertEqual([sources.mozilla_text(v) for v in sources.properties_values(text)],
                         ["Speichern unter …", "Eine Zeile, weiter mit."])

    def test_serbian_is_written_in_latin_letters(self):
        self.assertEqual(sources.serbian_latin("Љубав и џем, Ђорђе, Његош 2"),
                         "Ljubav i džem, Đorđe, Njegoš 2")

    def test_paragraphs_left_in_english_are_dropped(self):
        english = ["Installing a computer is simpler when you know how it works.",
                   "See Section 4 before reading this chapter."]
        translated = ["Installing a computer is simpler when you know how it works; see Odjeljak 4.",
                      "Instalacija računala je jednostavnija kad znate kako radi.",
                      "Computer works: radi kako znate."]
        self.assertEqual(list(sources.not_english(translated, english)),
                         ["Instalacija računala je jednostavnija kad znate kako radi.",
                          "Computer works: radi kako znate."])


def translation_file(records, field):
    """The text of a Translation file: records are (md5, short, long lines)."""
    return "".join(f"Package: p{i}\nDescription-md5: {md5}\nDescription-{field}: {short}\n"
                   + "".join(f"{line}\n" for line in body) + "\n"
                   for i, (md5, short, body) in enumerate(records))


class _Archive(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Descriptions(unittest.TestCase):
    """Debian's package descriptions: the fetch of a pinned file and the
    paragraphs of a description."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.work)
        environment = mock.patch.dict(os.environ, {"MIROVANT_CACHE": str(self.work / "cache")})
        environment.start()
        self.addCleanup(environment.stop)
        sources._english_descriptions.cache_clear()
        self.addCleanup(sources._english_descriptions.cache_clear)

    def pin(self, files):
        """Pins files {name: bytes} as the ddtp source's files."""
        pins = {name: sources.Pin(hashlib.sha256(data).hexdigest(), len(data))
                for name, data in files.items()}
        patch = mock.patch.dict(sources.PINS, {"ddtp": pins})
        patch.start()
        self.addCleanup(patch.stop)
        return pins

    def serve(self, files):
        """Serves files {path below the mirror: bytes}; returns the mirror's URL."""
        root = self.work / "mirror"
        for path, data in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_bytes(data)
        handler = functools.partial(_Archive, directory=str(root))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return server, f"http://127.0.0.1:{server.server_address[1]}"

    def test_paragraphs_without_bullets_addresses_paths_and_versions(self):
        lines = [" Værktøj til at tjekke stavning",
                 " Programmet tjekker stavningen i tekster",
                 " af alle slags.",
                 " .",
                 " Det kan:",
                 "  * tjekke ord, mens du skriver",
                 "    i alle programmer,",
                 "  - foreslå rettelser.",
                 " .",
                 "   make install PREFIX=dir",
                 " Se https://example.org/stave, /usr/share/doc/stave og"
                 " www.stave.dk (version 2.1.3-4) for mere."]
        self.assertEqual(sources.description_paragraphs(lines), [
            "Værktøj til at tjekke stavning",
            "Programmet tjekker stavningen i tekster af alle slags.",
            "Det kan:",
            "tjekke ord, mens du skriver i alle programmer,",
            "foreslå rettelser.",
            "make install PREFIX=dir",
            "Se, og (version) for mere."])

    def test_untranslated_paragraphs_are_dropped(self):
        english = [("m1", "Spell checker", [" Checks the spelling of texts.", " .",
                                            " Written in the C language."]),
                   ("m2", "Image viewer", [" Shows images of many kinds."])]
        danish = [("m1", "Stavekontrol", [" Tjekker stavningen i tekster.", " .",
                                          " Written in the C language."]),
                  ("m2", "Image viewer", [" Shows images of many kinds."])]
        files = {"Translation-en.xz": lzma.compress(translation_file(english, "en").encode()),
                 "Translation-da.bz2": bz2.compress(translation_file(danish, "da").encode())}
        self.pin(files)
        _server, mirror = self.serve({f"dists/bookworm/main/i18n/{n}": d
                                      for n, d in files.items()})
        with mock.patch.dict(os.environ, {"MIROVANT_DEBIAN_MIRROR": mirror}):
            self.assertEqual(sorted(sources.ddtp(["da"])),
                             ["Stavekontrol", "Tjekker stavningen i tekster."])
            self.assertIn("Written in the C language.", sources.ddtp(["en"]))

    def test_pinned_file_is_fetched_checked_and_kept(self):
        good, other = b"the pinned file", b"a file of a later point release"
        [pin] = self.pin({"Translation-xx.bz2": good}).values()
        folder = "dists/bookworm/main/i18n"
        for served, expected in [
                ({f"{folder}/Translation-xx.bz2": good}, good),
                # Replaced under its name, still there under its hash.
                ({f"{folder}/Translation-xx.bz2": other,
                  f"{folder}/by-hash/SHA256/{pin.sha256}": good}, good),
                ({f"{folder}/Translation-xx.bz2": other}, None),
                ({}, None)]:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work.mkdir()
            server, mirror = self.serve(served)
            with mock.patch.dict(os.environ, {"MIROVANT_DEBIAN_MIRROR": mirror}):
                if expected is None:
                    with self.assertRaises(sources.Unavailable) as raised:
                        sources.archive_file("ddtp", "Translation-xx.bz2")
                    self.assertIn("Translation-xx.bz2 is no longer the pinned file",
                                  str(raised.exception))
                    self.assertEqual([p for p in (self.work / "cache").rglob("*")
                                      if p.is_file()], [])
                    continue
                path = sources.archive_file("ddtp", "Translation-xx.bz2")
                self.assertEqual(path.read_bytes(), expected)
                server.shutdown()
                server.server_close()
                # Later uses are served from the cache, checked again.
                self.assertEqual(sources.archive_file("ddtp", "Translation-xx.bz2"), path)
                path.write_bytes(b"damaged")
                with self.assertRaises(sources.FetchError):
                    sources.archive_file("ddtp", "Translation-xx.bz2")


class TrainingText(unittest.TestCase):
    def test_mix_takes_equal_bytes_from_each_source(self):
        text = langdata.mix([["aaaa aaaa", "aaaa aaaa", "aaaa aaaa"], ["bb", "bb", "bb", "bb"]])
        self.assertEqual(text.decode().splitlines(),
                         ["aaaa aaaa", "bb", "bb", "bb", "bb", "aaaa aaaa", "aaaa aaaa"])

    def test_mix_stops_before_a_code_passes_the_limit(self):
        paragraphs = ["ab ab", "cd", "ab"]
        # The third paragraph would take the blank (one inside each line, one
        # for each line end) to 4: it ends the text.
        self.assertEqual(langdata.mix([paragraphs], limit=3), b"ab ab\ncd\n")
        # A blank run and a line end count once.
        self.assertEqual(langdata.code_counts("x  \t y\n".encode())[32], 2)

    def test_training_texts_fit_the_count_limit(self):
        text = langdata.mix([["é" * 40_000, "é" * 40_000]])
        self.assertEqual(text, ("é" * 40_000 + "\n").encode())


class Snippets(unittest.TestCase):
    accuracy = SimpleNamespace(**runpy.run_path(str(TOOLS / "accuracy")))

    def test_snippets_are_whole_words_within_the_length(self):
        text = " ".join(f"wörd{i}" for i in range(500)).encode()
        for length in (25, 50, 100, 250):
            pieces = self.accuracy.snippets(text, length, 9)
            self.assertEqual(len(set(pieces)), 9)
            for piece in pieces:
                self.assertLessEqual(len(piece), length)
                self.assertGreater(len(piece), length // 2 - 8)
                words = piece.decode().split(" ")
                for word in words:
                    self.assertRegex(word, r"^wörd\d+$")
                self.assertIn(b" " + piece + b" ", b" " + text + b" ")

    def test_fold_leaves_out_the_project_and_the_untrained_sources(self):
        texts = {"udhr": ["declaration text"], "mw-core": ["wiki text"],
                 "mw-ext": ["more wiki text"], "lo-ui": ["office text"],
                 "ddtp": ["description text"]}
        self.assertEqual(self.accuracy.fold_text((texts, "mediawiki", set())),
                         b"declaration text\noffice text\ndescription text\n")
        self.assertEqual(self.accuracy.fold_text((texts, "mediawiki", {"ddtp"})),
                         b"declaration text\noffice text\n")
        result = subprocess.run([str(TOOLS / "accuracy"), sys.executable,
                                 "--untrained", "ddtp,nosuch"], capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no source nosuch", result.stderr)
        self.assertNotIn("Traceback", result.stderr)

    def test_neighbours_are_shipped_languages_each_in_one_group(self):
        names = {l.name for l in langdata.read_table()}
        group = self.accuracy.read_neighbours(TOOLS / "neighbours.tsv", names)
        self.assertEqual(group["Croatian"], group["Serbian (Latin)"])
        self.assertEqual(group["Malay"], group["Indonesian"])
        self.assertNotEqual(group["Croatian"], group["Malay"])
        self.assertNotIn("English", group)
        self.assertTrue(self.accuracy.same_group(group, "Bosnian", "Croatian"))
        for a, b in (("Croatian", "Malay"), ("English", "French"), ("English", "Malay")):
            self.assertFalse(self.accuracy.same_group(group, a, b), (a, b))
        with tempfile.TemporaryDirectory() as work:
            table = Path(work) / "neighbours.tsv"
            for text, message in (("% a comment\nCroatian\tKlingon\n", "no language 'Klingon'"),
                                  ("Croatian\tBosnian\nSlovenian\tCroatian\n", "Croatian is in two")):
                table.write_text(text, encoding="utf-8")
                with self.assertRaises(SystemExit) as stop:
                    self.accuracy.read_neighbours(table, names)
                self.assertIn(message, str(stop.exception))

    def test_words_and_pairs_come_from_prose_only(self):
        paragraphs = ["Open", "Save As…", "The «quick» fox, 3 times, jumps over the dog's tail.",
                      "Ẹ kú àárọ̀ o, ṣé dáadáa ni?"]
        words = self.accuracy.word_snippets(paragraphs, "word", 40)
        # Labels give no words; punctuation around a word goes, a token
        # with a digit is no word, an apostrophe inside stays.
        self.assertEqual(sorted({w.decode() for w in words}),
                         sorted({"The", "quick", "fox", "times", "jumps", "over", "the", "dog's",
                                 "tail", "Ẹ", "kú", "àárọ̀", "o", "ṣé", "dáadáa", "ni"}))
        pairs = {p.decode() for p in self.accuracy.word_snippets(paragraphs, "pair", 40)}
        # Two words in a row of one paragraph: never across a non-word nor
        # from one paragraph into the next.
        self.assertIn("The quick", pairs)
        self.assertIn("kú àárọ̀", pairs)
        self.assertNotIn("fox times", pairs)
        self.assertNotIn("tail Ẹ", pairs)
        self.assertEqual(self.accuracy.word_snippets(["世界人权宣言的全文" * 20] * 3, "word", 5), [])

    def test_marks_are_removed_from_latin_and_greek_letters(self):
        self.assertEqual(langdata.unmark("Ẹ kú àárọ̀, Tiếng Việt, kůň, Ελληνικά, łódź"),
                         "E ku aaro, Tieng Viet, kun, Ελληνικα, łodz")
        self.assertEqual(langdata.unmark("हिन्दी"), "हिन्दी")  # a virama is no accent
        self.assertEqual(langdata.marked_share(["Ọmọ ènìyàn ni gbogbo wa"]), 0.4)
        self.assertEqual(langdata.marked_share(["Язык й ё"]), 0.0)

    def test_model_text_adds_unmarked_copies_of_marked_paragraphs(self):
        every = langdata.UNMARKED_EVERY
        # A few marked words among many plain ones: a copy after every
        # every-th paragraph with marks, right after it.
        some = [f"plain words here and there number{i} café" if i % 2 else "plain words only"
                for i in range(4 * every)]
        lines = langdata.model_text("".join(f"{p}\n" for p in some).encode()).decode().splitlines()
        marked = [p for p in some if "é" in p]
        copies = [l for l in lines if "cafe" in l]
        self.assertEqual(copies, [langdata.unmark(p) for p in marked[every - 1::every]])
        for copy in copies:
            self.assertEqual(lines[lines.index(copy) - 1], copy.replace("cafe", "café"))
        self.assertEqual([l for l in lines if "cafe" not in l], some)
        # Mostly marked words: every marked paragraph gets its copy.
        yoruba = ["Ọmọ náà lọ sí ọjà", "ìyá rẹ̀ ń bọ̀", "ó dáa"]
        self.assertEqual(langdata.model_text("".join(f"{p}\n" for p in yoruba).encode()).decode(),
                         "".join(f"{p}\n{langdata.unmark(p)}\n" for p in yoruba))
        # Without marks, or in another script: the text as it is.
        for text in ("plain words only\n" * 20, "Язык й ё\n" * 20):
            self.assertEqual(langdata.model_text(text.encode()), text.encode())
        # Nor beside a close neighbour written without marks.
        shares = {"tswana": 0.0, "northern-sotho": 0.14, "czech": 0.51, "slovak": 0.54, "yoruba": 0.88}
        self.assertEqual(langdata.neighbours_written_without_marks(shares), {"tswana", "northern-sotho"})

    def test_text_without_blanks_is_cut_at_characters(self):
        text = ("世界人权宣言" * 100).encode()
        for piece in self.accuracy.snippets(text, 50, 5):
            self.assertGreaterEqual(len(piece), 48)
            piece.decode("utf-8")  # raises if a character was split


class PriorFromTerritories(unittest.TestCase):
    """The writers of each shipped language from CLDR's figures: scripts,
    aliases, and which share of the speakers counts as writing."""

    SUPPLEMENTAL = {
        "aliases.json": {"metadata": {"alias": {"languageAlias": {
            "srp": {"_reason": "overlong", "_replacement": "sr"},
            "zho": {"_reason": "overlong", "_replacement": "zh"},
            "spa": {"_reason": "overlong", "_replacement": "es"},
            "kmr": {"_reason": "macrolanguage", "_replacement": "ku"},
            "cmn": {"_reason": "macrolanguage", "_replacement": "zh"},
            "sh": {"_reason": "legacy", "_replacement": "sr_Latn"}}}}},
        "likelySubtags.json": {"likelySubtags": {
            "sr": "sr-Cyrl-RS", "zh": "zh-Hans-CN", "es": "es-Latn-ES", "ku": "ku-Latn-TR"}},
        "territoryInfo.json": {"territoryInfo": {
            "AA": {"_population": "1000", "_literacyPercent": "90", "languagePopulation": {
                "sr": {"_populationPercent": "50"},
                "sr_Latn": {"_populationPercent": "50", "_writingPercent": "10"},
                "es": {"_populationPercent": "20", "_literacyPercent": "50"},
                "cmn": {"_populationPercent": "10"},
                "ku_Arab": {"_populationPercent": "30"},
                "ku": {"_populationPercent": "0.1"},
                "sh": {"_populationPercent": "99"}}},
            "BB": {"_population": "201", "languagePopulation": {
                "zh_Hant": {"_populationPercent": "50"},
                "es": {"_populationPercent": "100"}}}}},
    }

    def test_writers_by_script_alias_and_share(self):
        table = [langdata.Language(code, code, code, {}) for code in
                 ("srp-Cyrl", "srp-Latn", "zho-Hans", "zho-Hant", "spa", "kmr", "lat")]
        with mock.patch.object(prior, "_supplemental", lambda name: self.SUPPLEMENTAL[name]):
            counted = prior.writers(table)
        self.assertEqual(counted, {
            "srp-Cyrl": 450,  # 1000 x 50% x the territory's 90%
            "srp-Latn": 50,  # its own writing share; "sh" is no alias followed
            "zho-Hans": 90,  # cmn is a member of zh
            "zho-Hant": 100,  # 201 x 50%, all literate, rounded to even
            "spa": 100 + 201,  # its own literacy in AA
            "kmr": 1,  # in Latin letters only: 1000 x 0.1% x 90% = 0.9
            "lat": 0})
        with mock.patch.object(prior, "_supplemental", lambda name: self.SUPPLEMENTAL[name]):
            lines = prior.lines(table)
        self.assertTrue(all(line.startswith("%") for line in lines[:7]))
        self.assertEqual(lines[7:9], ["kmr\t1\tkmr", "lat\t0\tlat"])

    def test_two_languages_that_are_one_of_cldrs_are_refused(self):
        table = [langdata.Language(code, code, code, {}) for code in ("zho", "zho-Hans")]
        with mock.patch.object(prior, "_supplemental", lambda name: self.SUPPLEMENTAL[name]):
            with self.assertRaisesRegex(SystemExit, "zho and zho-Hans are both CLDR's zh in Hans"):
                prior.writers(table)


class ShippedLanguages(unittest.TestCase):
    def test_table_is_consistent(self):
        table = langdata.read_table()
        self.assertGreaterEqual(len(table), 100)
        for field in ("code", "slug", "name"):
            values = [getattr(l, field) for l in table]
            self.assertEqual(len(set(values)), len(values), field)
        for language in table:
            self.assertRegex(language.slug, r"^[a-z][a-z0-9-]*$")
            self.assertRegex(language.code, r"^[a-z]{3}(-[A-Z][a-z]{3})?$")
            self.assertGreaterEqual(len(language.sources), 2, language.name)
            self.assertLessEqual(set(language.sources), set(sources.SOURCES))

    def test_list_and_codes_name_every_profile_sorted(self):
        table = sorted(langdata.read_table(), key=lambda l: l.name)
        lines = (LANGUAGES / "mirovant.lst").read_text("utf-8").splitlines()
        entries = [l.rsplit(" ", 1) for l in lines if not l.startswith("%")]
        self.assertEqual(entries, [[l.name, f"{l.slug}.lng"] for l in table])
        self.assertEqual(sorted(p.name for p in LANGUAGES.glob("*.lng")),
                         sorted(f"{l.slug}.lng" for l in table))
        codes = (LANGUAGES / "codes.tsv").read_text("utf-8").splitlines()
        self.assertEqual([l.split("\t") for l in codes if not l.startswith("%")],
                         [[l.code, l.name] for l in table])

    def test_refuses_to_delete_what_it_did_not_make(self):
        with tempfile.TemporaryDirectory() as out:
            out = Path(out)
            shutil.copyfile(LANGUAGES / "mirovant.lst", out / "mirovant.lst")
            with open(out / "mirovant.lst", "a") as listing:
                listing.write("Upper Sorbian sorbian.lng\n")
            (out / "mine.lng").write_text("x")
            before = sorted((p.name, p.read_bytes()) for p in out.iterdir())
            # Any existing file will do as the program: the check comes first.
            result = subprocess.run([sys.executable, str(TOOLS / "make-languages"),
                                     sys.executable, "--out", str(out)],
                                    capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("'Upper Sorbian sorbian.lng'", result.stderr)
            self.assertIn("mine.lng", result.stderr)
            self.assertIn("--force", result.stderr)
            self.assertNotIn("Traceback", result.stderr)
            self.assertEqual(sorted((p.name, p.read_bytes()) for p in out.iterdir()), before)

    def test_tools_answer_help_with_their_usage(self):
        for tool in ("make-languages", "accuracy", "plot-accuracy", "independent", "reliability"):
            result = subprocess.run([str(TOOLS / tool), "--help"],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, tool)
            self.assertTrue(result.stdout.startswith(f"usage: {tool}"), result.stdout)
            self.assertNotIn("Traceback", result.stdout + result.stderr)

    @unittest.skipIf(missing_for_regeneration(), missing_for_regeneration())
    def test_folder_is_reproduced_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as out:
            result = subprocess.run([sys.executable, str(TOOLS / "make-languages"),
                                     str(PROGRAM), "--out", out],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            made = sorted(p.relative_to(out) for p in Path(out).rglob("*") if p.is_file())
            shipped = sorted(p.relative_to(LANGUAGES) for p in LANGUAGES.rglob("*")
                             if p.is_file())
            self.assertEqual(made, shipped)
            for path in made:
                same = (Path(out) / path).read_bytes() == (LANGUAGES / path).read_bytes()
                self.assertTrue(same, f"{path} differs: run tools/make-languages")

    @unittest.skipUnless(PROGRAM.is_file(), f"no {PROGRAM}")
    def test_example_is_identified_by_all_measures(self):
        with tempfile.TemporaryDirectory() as work:
            sample = Path(work, "sample.txt")
            sample.write_bytes((langdata.REPO / "examples" / "sample.txt").read_bytes())
            report = langdata.run_mirovant(PROGRAM.resolve(), sample, LANGUAGES)
        [(tested, answers)] = langdata.best_answers(report)
        self.assertEqual(tested, len(langdata.read_table()))
        self.assertEqual([name for name, _ in answers], ["English"] * 3)


if __name__ == "__main__":
    unittest.main()
