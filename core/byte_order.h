// Texts in UTF-16 or UTF-32 that a byte-order mark announces, decoded to
// UTF-8, whole or as they are read.
//
// Errors: none. Units that are not characters (a lone surrogate, a value
// beyond U+10FFFF, a last unit cut short) become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirovant {

enum class TextForm { kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// The form the byte-order mark at the start of text announces (kUtf8 when
// there is none), and the mark's length in mark.
TextForm FormOfMark(std::string_view text, std::size_t& mark);

// Whether more bytes after start could make it a mark, or a longer one
// (start is shorter than a mark that begins with it).
bool MarkMayGrow(std::string_view start);

// Appends the UTF-8 form of the units of bytes (after the mark) to out and
// returns the bytes used. With last, all of them; else the rest from a unit
// cut short, or a high surrogate whose low one may follow, is left for the
// next call, which starts with it.
std::size_t DecodeUnits(std::string_view bytes, TextForm form, bool last, std::string& out);

}  // namespace mirovant
