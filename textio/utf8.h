// UTF-8 sequences, as the checks of plain text and the JSON strings take
// them.
#pragma once

#include <cstddef>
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

}  // namespace mirovant
