"""Tests of tools/independent without the package or the network: the prose
taken from a handbook page, the untranslated leftovers dropped, the locale
folders and the snippets.  Run: python3 -m unittest tools/tests/test_independent.py
"""

import contextlib
import io
import runpy
import sys
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace

TOOLS = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOOLS))
import langdata  # noqa: E402

independent = SimpleNamespace(**runpy.run_path(str(TOOLS / "independent")))


def page(*paragraphs):
    """A page laid out as the handbook's are, with the given prose."""
    body = "".join(f'<div class="para">\n\t\t\t{p}\n\t\t</div>' for p in paragraphs)
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>6.2. Die Befehle</title>'
        '<link rel="stylesheet" href="default.css" /></head><body>'
        '<div id="banner"><a href="get/"><span class="text">Download the ebook right now please</span></a></div>'
        '<p id="title"><a class="left" href="x"><img alt="Product Site" src="left.png" /></a></p>'
        '<ul class="docnav top"><li class="previous"><a href="apt.html"><strong>zurück zum'
        ' vorigen Kapitel des Buches</strong></a></li></ul>'
        '<div class="section"><div class="titlepage"><div><h2 class="title">6.2. Die Befehle'
        ' zum Verwalten der Pakete im System</h2></div></div>'
        '<a id="id-1" class="indexterm"></a>'
        '<div class="toc"><dl><dt><span class="section"><a href="s.html">6.2.1. Einrichtung'
        ' der Paketquellen und ihre Pflege</a></span></dt></dl></div>'
        + body +
        '<div class="sidebar"><div class="titlepage"><p class="title"><strong>TIPP Schrittweise'
        ' Aktualisierungen der Paketlisten</strong></p></div></div>'
        '<div class="table"><table><tr><td>Name des Befehls und seine Wirkung auf das'
        ' ganze System</td></tr></table></div>'
        '<pre class="screen"><code class="computeroutput">$ </code><strong class="userinput">'
        '<code>apt update and then apt upgrade for every package</code></strong></pre>'
        '<div class="example"><p class="title">Beispiel 6.1. Eine Datei mit vielen Quellen</p>'
        '<div class="example-contents"><pre class="programlisting">deb http://deb.debian.org/'
        'debian bookworm main contrib non-free</pre></div></div>'
        '</div><ul class="docnav"><li class="next"><a href="n.html"><strong>weiter zum'
        ' nächsten Kapitel des Buches</strong></a></li></ul></body></html>')


GERMAN = ("Für jede Arbeit mit APT muss die Liste der verfügbaren Pakete aktualisiert werden; "
          'das geschieht einfach mit <code class="command">apt update</code>.')
UNTRANSLATED = ("Both tools are built on top of the same library and are thus very close,"
                " but the default behavior has been improved for interactive use.")
LEFTOVER = ("Starting with Debian 11 Bullseye, the codename of the repository providing"
            " security updates has been renamed (see Abschnitt 6.1.2.2, „Stabile Aktualisierungen“).")


class Prose(unittest.TestCase):
    def test_only_the_prose_of_the_main_content_is_kept(self):
        self.assertEqual(
            independent.page_paragraphs(page(
                GERMAN,
                'Ein Paket wie <span class="pkg pkg">aptitude</span> zeigt eine <span class="emphasis">'
                '<em>grafische</em></span> Oberfläche mit vielen Menüs.'
                '<pre class="screen"><code class="computeroutput"># </code><strong class="userinput">'
                '<code>aptitude install package with all its dependencies</code></strong>'
                '\nLese Paketlisten... Fertig und alles gut gegangen</pre>',
                "Zu kurz für einen Absatz.")),
            ["Für jede Arbeit mit APT muss die Liste der verfügbaren Pakete aktualisiert"
             " werden; das geschieht einfach mit.",
             "Ein Paket wie zeigt eine grafische Oberfläche mit vielen Menüs."])

    def test_a_paragraph_holding_a_list_gives_one_line_each(self):
        found = independent.page_paragraphs(page(
            'Die Lizenz muss die folgenden Bedingungen erfüllen, und zwar alle:'
            '<div class="itemizedlist"><ul><li class="listitem"><div class="para">'
            '<div class="title">Freie Weitergabe.</div> Die Lizenz darf niemanden daran hindern,'
            ' die Software zu verkaufen.</div></li></ul></div>'
            'Danach folgt der Rest des Absatzes mit noch einigen Worten.'))
        self.assertEqual(found, [
            "Die Lizenz muss die folgenden Bedingungen erfüllen, und zwar alle:",
            "Die Lizenz darf niemanden daran hindern, die Software zu verkaufen.",
            "Danach folgt der Rest des Absatzes mit noch einigen Worten."])

    def test_text_is_nfc_without_entities(self):
        [found] = independent.page_paragraphs(page(
            "Die Gro\u0308\u00dfe der Datei &amp; ihre Rechte werden hier &#8222;kurz&#8220;"
            " beschrieben, Zeile fu\u0308r Zeile."))
        self.assertEqual(found, "Die Größe der Datei & ihre Rechte werden hier „kurz“"
                                " beschrieben, Zeile für Zeile.")

    def test_paragraphs_left_in_english_are_dropped(self):
        english = {"apt.html": independent.page_paragraphs(page(
            "For any work with APT, the list of available packages needs to be updated.",
            UNTRANSLATED, LEFTOVER.replace("Abschnitt", "Section")
            .replace("„Stabile Aktualisierungen“", "“Stable Updates”")))}
        german = {"apt.html": independent.page_paragraphs(page(GERMAN, UNTRANSLATED, LEFTOVER))}
        self.assertEqual(len(german["apt.html"]), 3)
        self.assertEqual(independent.translated(german, english),
                         [german["apt.html"][0]])

    def test_latin_paragraphs_are_dropped_from_other_scripts(self):
        russian = ["Для любой работы с APT необходимо обновить список доступных пакетов.",
                   "Оба инструмента построены на одной библиотеке и поэтому очень похожи."] * 3
        latin = "Both tools are built on top of the same library and are thus very close."
        self.assertEqual(independent.in_script(russian + [latin]), russian)
        german = [GERMAN, latin]
        self.assertEqual(independent.in_script(german), german)


class Book(unittest.TestCase):
    def test_every_locale_is_a_shipped_language(self):
        shipped = {line.split("\t")[1] for line in
                   (langdata.REPO / "languages" / "codes.tsv").read_text("utf-8").splitlines()
                   if "\t" in line and not line.startswith("%")}
        self.assertEqual(set(independent.LOCALES.values()) - shipped, set())

    def test_folders_are_read_by_language(self):
        portuguese_br = "Para qualquer trabalho com o APT, a lista de pacotes disponíveis precisa ser atualizada."
        portuguese_pt = "Ambas as ferramentas assentam na mesma biblioteca e são por isso muito parecidas."
        with tempfile.TemporaryDirectory() as folder:
            html = Path(folder) / "usr/share/doc" / independent.PACKAGE / "html"
            for locale, paragraphs in (("en-US", [UNTRANSLATED]),
                                       ("pt-BR", [portuguese_br, UNTRANSLATED]),
                                       ("pt-PT", [portuguese_pt]),
                                       ("de-DE", [UNTRANSLATED]),
                                       ("xx-XX", [GERMAN])):
                (html / locale).mkdir(parents=True)
                (html / locale / "apt.html").write_text(page(*paragraphs), encoding="utf-8")
            errors = io.StringIO()
            with contextlib.redirect_stderr(errors):
                texts = independent.read_book(Path(folder))
        self.assertIn("xx-XX is not a shipped language", errors.getvalue())
        self.assertEqual(texts, {"English": [UNTRANSLATED], "German": [],
                                 "Portuguese": [portuguese_br, portuguese_pt]})


class Snippets(unittest.TestCase):
    def test_snippets_do_not_overlap_and_fit_the_length(self):
        # Words of all lengths up to 45 letters: a snippet may start well after
        # its place.
        paragraphs = [" ".join("wörd" + "x" * ((i * 7) % 42) for i in range(j, j + 50))
                      for j in range(0, 1000, 50)]
        text = "\n".join(paragraphs).encode() + b"\n"
        self.assertEqual(len(independent.cut(paragraphs, 25, 100)), 100)
        for length in (25, 50, 100, 250, 1000):
            pieces = independent.cut(paragraphs, length, 100)
            self.assertLessEqual(len(pieces), 100)
            self.assertGreaterEqual(len(pieces), min(100, len(text) // (2 * length)))
            position = 0
            for piece in pieces:
                self.assertLessEqual(len(piece), length)
                found = text.find(piece, position)
                self.assertGreaterEqual(found, position)
                position = found + len(piece)


if __name__ == "__main__":
    unittest.main()
