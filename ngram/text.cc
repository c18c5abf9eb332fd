/*
 * Turns UTF-8 text into single-spaced, case-folded letters and marks while tallying them by
 * script. One pass over the NFC units feeds both results, so "Ab, 1c" gives " ab c ". The output's
 * buffers are cleared and refilled on each call.
 */
#include "ngram/text.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace mirovant::ngram {

namespace {

bool IsLetterOrMark(UChar32 c) {
  constexpr std::uint32_t kKept = U_GC_L_MASK | U_GC_M_MASK;
  return (U_GET_GC_MASK(c) & kKept) != 0;
}

// The script group of a character's script code.
Script ScriptGroup(int icu_script) {
  switch (icu_script) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
      return kCjkScripts;
    default:
      return static_cast<Script>(icu_script);
  }
}

}  // namespace

void Normalize(std::string_view text, NormalText& out) {
  out.chars.clear();
  out.letters = 0;
  out.scripts.clear();
  const std::u16string_view nfc = Nfc(text, out.nfc).units;
  const UChar* units = nfc.data();
  const std::size_t length = nfc.size();
  // This first blank also keeps back() valid below; text without letters ends as this one blank.
  out.chars.push_back(U' ');
  for (std::size_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);
    if (!IsLetterOrMark(c)) {
      if (out.chars.back() != U' ') out.chars.push_back(U' ');
      continue;
    }
    // Counted before the script test, so common and inherited characters make this total exceed
    // the sum over scripts.
    ++out.letters;
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode code = uscript_getScript(c, &status);
    if (U_SUCCESS(status) && code != USCRIPT_COMMON && code != USCRIPT_INHERITED) {
      Script script = ScriptGroup(code);
      auto found = std::find_if(out.scripts.begin(), out.scripts.end(),
                                [&](const ScriptCount& s) { return s.script == script; });
      if (found == out.scripts.end()) {
        out.scripts.push_back({script, 1});
      } else {
        ++found->letters;
      }
    }
    // Simple folding maps one character to one, so chars gains exactly one entry per counted
    // letter.
    out.chars.push_back(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
  }
  if (out.chars.back() != U' ') out.chars.push_back(U' ');
  // Stable, so scripts with equal counts stay in order of first appearance.
  std::stable_sort(out.scripts.begin(), out.scripts.end(),
                   [](const ScriptCount& a, const ScriptCount& b) { return a.letters > b.letters; });
}

}  // namespace mirovant::ngram
