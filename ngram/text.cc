#include "ngram/text.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace mirovant::ngram {

namespace {

bool IsLetterOrMark(UChar32 c) {
  constexpr std::uint32_t kKept = U_GC_L_MASK | U_GC_M_MASK;
  return (U_GET_GC_MASK(c) & kKept) != 0;
}

// Working buffers of one thread: the text in UTF-16, then in NFC.
struct Buffers {
  std::vector<UChar> utf16;
  std::vector<UChar> nfc;
};

thread_local Buffers buffers;

// text as UTF-16 in buffers.utf16, with U+FFFD for every byte that is not
// part of a UTF-8 character, and made NFC in buffers.nfc; the NFC length.
std::size_t ToNfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // A UTF-8 byte gives at most one UTF-16 unit.
  buffers.utf16.resize(text.size() + 1);
  int32_t length = 0;
  u_strFromUTF8WithSub(buffers.utf16.data(), static_cast<int32_t>(buffers.utf16.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return 0;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return 0;
  // Composition never lengthens a text by more than a factor of 3 in UTF-16.
  buffers.nfc.resize(static_cast<std::size_t>(length) * 3 + 16);
  int32_t made = unorm2_normalize(nfc, buffers.utf16.data(), length, buffers.nfc.data(),
                                  static_cast<int32_t>(buffers.nfc.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    buffers.nfc.resize(static_cast<std::size_t>(made));
    made = unorm2_normalize(nfc, buffers.utf16.data(), length, buffers.nfc.data(), made, &status);
  }
  return U_FAILURE(status) ? 0 : static_cast<std::size_t>(made);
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
  std::size_t length = ToNfc(text);
  const UChar* units = buffers.nfc.data();
  out.chars.push_back(U' ');
  for (std::size_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);
    if (!IsLetterOrMark(c)) {
      if (out.chars.back() != U' ') out.chars.push_back(U' ');
      continue;
    }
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
    out.chars.push_back(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
  }
  if (out.chars.back() != U' ') out.chars.push_back(U' ');
  std::stable_sort(out.scripts.begin(), out.scripts.end(),
                   [](const ScriptCount& a, const ScriptCount& b) { return a.letters > b.letters; });
}

}  // namespace mirovant::ngram
