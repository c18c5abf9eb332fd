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
          AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), out);
          i += 2;
          continue;
        }
      }
    }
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

TextForm FormOfMark(std::string_view text, std::size_t& mark) {
  auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  mark = 4;
  if (starts("\xFF\xFE\x00\x00"sv)) return TextForm::kUtf32Le;
  if (starts("\x00\x00\xFE\xFF"sv)) return TextForm::kUtf32Be;
  mark = 2;
  if (starts("\xFF\xFE"sv)) return TextForm::kUtf16Le;
  if (starts("\xFE\xFF"sv)) return TextForm::kUtf16Be;
  mark = 0;
  return TextForm::kUtf8;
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
