// A text as the n-gram method reads it: UTF-8 made NFC, case-folded, every
// character that is not a letter or a combining mark turned into a blank,
// runs of blanks made one, and a blank before and after. Bytes that are not
// UTF-8 count as blanks. The letters are also counted by script, for the
// first stage of identification. Unicode's data comes from ICU.
//
// Errors: none; any bytes are a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ngram/nfc.h"

namespace mirovant::ngram {

// The scripts the first stage tells apart. Han, kana and Hangul share one
// group, since Japanese mixes Han and kana and Korean text may hold Han.
using Script = std::uint16_t;
inline constexpr Script kCjkScripts = 0xFFFF;  // Han, Hiragana, Katakana, Hangul

struct ScriptCount {
  Script script;
  std::uint32_t letters;
};

struct NormalText {
  std::vector<char32_t> chars;       // the characters; blank is U+0020
  std::size_t letters = 0;           // letters and marks
  std::vector<ScriptCount> scripts;  // letters by script (ICU's script code), most first
  NfcBuffers nfc;                    // working space of Normalize
};

// Reads text into out (its buffers reused).
void Normalize(std::string_view text, NormalText& out);

}  // namespace mirovant::ngram
