"""The prior over the shipped languages, languages/prior.tsv: how many people
write each of them, from the territory figures of the Unicode CLDR (npm's
cldr-core, pinned in tools/sources.tsv).

For every territory, CLDR gives its population and literacy, and for each
language spoken there the share of the population that speaks it and, for
some, the share of those who write it (or their literacy).  A language's
writers are the sum over the territories of population x the share that
speaks it x the share that writes it (the language's writing share, else its
literacy, else the territory's), counted for the script it ships in: a CLDR
code with a script ("sr_Latn", "zh_Hant") counts for that script, one
without for the language's usual script (CLDR's likely subtags).  CLDR's
codes are taken to the shipped languages through CLDR's own aliases (an
ISO 639-3 code to its two-letter form, an individual language to its
macrolanguage: Kurmanji is "ku", Twi "ak").  The sums are exact fractions,
rounded to whole writers, so the table is the same on every run.
"""

from fractions import Fraction
import json

import sources

SOURCE = sources.DATA["cldr"]

def _supplemental(name):
    folder = sources.npm_package(SOURCE.package, SOURCE.version) / "supplemental"
    return json.loads((folder / name).read_text(encoding="utf-8"))["supplemental"]


def _normal(code, aliases):
    """A CLDR language code with its overlong and macrolanguage aliases
    followed to the code CLDR uses."""
    seen = set()
    while code in aliases and code not in seen:
        seen.add(code)
        alias = aliases[code]
        if alias["_reason"] not in ("overlong", "macrolanguage"):
            break
        code = alias["_replacement"].split("_")[0]
    return code


def writers(languages):
    """{code of tools/languages.tsv: writers} for every shipped language (0
    where CLDR counts none)."""
    aliases = _supplemental("aliases.json")["metadata"]["alias"]["languageAlias"]
    likely = _supplemental("likelySubtags.json")["likelySubtags"]
    territories = _supplemental("territoryInfo.json")["territoryInfo"]

    def usual_script(cldr):
        parts = likely.get(cldr, "").split("-")
        return parts[1] if len(parts) > 1 else None

    # (CLDR language, script) -> the shipped language it counts for.
    shipped = {}
    for language in languages:
        base, _, script = language.code.partition("-")
        cldr = _normal(base, aliases)
        key = (cldr, script or usual_script(cldr))
        if key in shipped:  # the one that came first would get no writers
            raise SystemExit(f"prior: {shipped[key]} and {language.code} are both CLDR's {key[0]} in {key[1] or 'its script'}")
        shipped[key] = language.code

    total = dict.fromkeys((l.code for l in languages), Fraction(0))
    for territory in territories.values():
        population = Fraction(territory["_population"])
        literacy = Fraction(territory.get("_literacyPercent", "100")) / 100
        for key, figures in territory.get("languagePopulation", {}).items():
            base, _, script = key.partition("_")
            cldr = _normal(base, aliases)
            target = shipped.get((cldr, script or usual_script(cldr)))
            if target is None:
                continue
            speaking = Fraction(figures["_populationPercent"]) / 100
            writing = figures.get("_writingPercent", figures.get("_literacyPercent"))
            share = Fraction(writing) / 100 if writing is not None else literacy
            total[target] += population * speaking * share
    return {code: round(value) for code, value in total.items()}


def lines(languages):
    """The lines of prior.tsv."""
    counted = writers(languages)
    out = [f"% Made by tools/make-languages (tools/prior.py) from {SOURCE.package} {SOURCE.version} (npm),",
           "% supplemental/territoryInfo.json: for each language, the sum over the",
           "% territories of population x the share that speaks it x the share that",
           "% writes it (its writing or literacy share, else the territory's), in the",
           "% script it ships in; 0 where CLDR counts none. The n-gram method's prior",
           "% (mirovant-id --prior population) weighs a language by it.",
           "% code\twriters\tname"]
    out += [f"{l.code}\t{counted[l.code]}\t{l.name}" for l in sorted(languages, key=lambda l: l.name)]
    return out
