// UTF-8 sequences, as the checks of plain text and the JSON strings take
// them, and made from code points.
//
// Errors: none; a byte that starts no sequence has the length 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirovant {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one
// (a stray or missing continuation byte, an overlong form, a surrogate, a
// code point beyond U+10FFFF, or a sequence cut by the end of the text).
inline std::size_t Utf8Length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) >> 6) != 2) return 0;
  if (length == 2 && c < 0xC2) return 0;                         // overlong
  if (length == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;  // overlong
  if (length == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0; // surrogate
  if (length == 4 && c == 0xF0 && byte(i + 1) < 0x90) return 0;  // overlong
  if (length == 4 && (c > 0xF4 || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
  return length;
}

// Whether the whole text is UTF-8.
inline bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
inline void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace mirovant
