/*
 * Recognises a byte-order mark and turns the UTF-16 or UTF-32 bytes after it into UTF-8.
 * DecodeUnits picks the decoder by the form and passes UTF-8 through unchecked. No state is kept
 * between calls: the caller holds on to the bytes past the returned count, puts them in front of
 * the next chunk and sets last on the final one.
 */
#include "core/byte_order.h"

#include "core/utf8.h"

namespace mirovant {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::size_t DecodeUtf16(std::string_view bytes, bool big, bool last, std::string& out) {
  auto unit = [&](std::size_t i) -> char32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return big ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  std::size_t i = 0;
  for (; i < bytes.size(); i += 2) {
    if (i + 1 >= bytes.size()) {
      if (!last) return i;
      AppendUtf8(kReplacement, out);
      return bytes.size();
    }
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 3 >= bytes.size() && !last) return i;
      if (i + 3 < bytes.size()) {
        char32_t low = unit(i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the step of 2 here and the
          // loop's own pass both units.
          AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), out);
          i += 2;
          continue;
        }
      }
    }
    // A high surrogate without its low one is replaced alone; the unit after it is decoded in its
    // own turn.
    AppendUtf8(c >= 0xD800 && c < 0xE000 ? kReplacement : c, out);
  }
  return i;
}

std::size_t DecodeUtf32(std::string_view bytes, bool big, bool last, std::string& out) {
  std::size_t i = 0;
  for (; i < bytes.size(); i += 4) {
    if (i + 3 >= bytes.size()) {
      if (!last) return i;
      AppendUtf8(kReplacement, out);
      return bytes.size();
    }
    char32_t c = 0;
    for (int k = 0; k < 4; ++k) {
      auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(big ? k : 3 - k)]);
      c = c << 8 | b;
    }
    AppendUtf8(c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? kReplacement : c, out);
  }
  return i;
}

}  // namespace

namespace {

using namespace std::string_view_literals;

// The marks, the longer before the shorter that begins it.
struct Mark {
  std::string_view bytes;
  TextForm form;
};
// The sv suffix keeps the zero bytes, at which a plain C string would end.
constexpr Mark kMarks[] = {
    {"\xFF\xFE\x00\x00"sv, TextForm::kUtf32Le},
    {"\x00\x00\xFE\xFF"sv, TextForm::kUtf32Be},
    {"\xFF\xFE"sv, TextForm::kUtf16Le},
    {"\xFE\xFF"sv, TextForm::kUtf16Be},
};

}  // namespace

TextForm FormOfMark(std::string_view text, std::size_t& mark) {
  for (const Mark& m : kMarks)
    if (text.starts_with(m.bytes)) {
      mark = m.bytes.size();
      return m.form;
    }
  mark = 0;
  return TextForm::kUtf8;
}

// FF FE alone gives true, since two zero bytes would make it the UTF-32 mark; so does an empty
// start.
bool MarkMayGrow(std::string_view start) {
  for (const Mark& m : kMarks)
    if (start.size() < m.bytes.size() && m.bytes.starts_with(start)) return true;
  return false;
}

std::size_t DecodeUnits(std::string_view bytes, TextForm form, bool last, std::string& out) {
  switch (form) {
    case TextForm::kUtf16Le:
    case TextForm::kUtf16Be: return DecodeUtf16(bytes, form == TextForm::kUtf16Be, last, out);
    case TextForm::kUtf32Le:
    case TextForm::kUtf32Be: return DecodeUtf32(bytes, form == TextForm::kUtf32Be, last, out);
    case TextForm::kUtf8: break;
  }
  out.append(bytes);
  return bytes.size();
}

}  // namespace mirovant
