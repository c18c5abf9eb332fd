#include "engine/encoding.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>

#include "core/utf8.h"

namespace mirovant::engine {

namespace {

enum class Form { kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// The form a byte-order mark announces, and the mark's length.
Form FormOf(std::string_view text, std::size_t& mark) {
  auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  mark = 4;
  if (starts("\xFF\xFE\x00\x00"sv)) return Form::kUtf32Le;
  if (starts("\x00\x00\xFE\xFF"sv)) return Form::kUtf32Be;
  mark = 2;
  if (starts("\xFF\xFE"sv)) return Form::kUtf16Le;
  if (starts("\xFE\xFF"sv)) return Form::kUtf16Be;
  mark = 0;
  return Form::kUtf8;
}

constexpr char32_t kReplacement = 0xFFFD;

void DecodeUtf16(std::string_view bytes, bool big, std::string& out) {
  auto unit = [&](std::size_t i) -> char32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return big ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    if (i + 1 >= bytes.size()) {
      AppendUtf8(kReplacement, out);
      break;
    }
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), out);
        i += 2;
        continue;
      }
    }
    AppendUtf8(c >= 0xD800 && c < 0xE000 ? kReplacement : c, out);
  }
}

void DecodeUtf32(std::string_view bytes, bool big, std::string& out) {
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    if (i + 3 >= bytes.size()) {
      AppendUtf8(kReplacement, out);
      break;
    }
    char32_t c = 0;
    for (int k = 0; k < 4; ++k) {
      auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(big ? k : 3 - k)]);
      c = c << 8 | b;
    }
    AppendUtf8(c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? kReplacement : c, out);
  }
}

// Whether every byte is ASCII.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The NFC form of UTF-8 text into buffers.out; false when it is NFC already.
bool MakeNfc(std::string_view text, EncodingBuffers& buffers) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return false;
  buffers.utf16.resize(text.size() + 1);
  int32_t length = 0;
  auto* utf16 = reinterpret_cast<UChar*>(buffers.utf16.data());
  u_strFromUTF8(utf16, static_cast<int32_t>(buffers.utf16.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return false;
  int32_t normal = unorm2_spanQuickCheckYes(nfc, utf16, length, &status);
  if (U_FAILURE(status) || normal == length) return false;
  // NFC of the rest: at most three times as long (ICU's bound for NFC).
  buffers.nfc.resize(static_cast<std::size_t>(length) * 3 + 1);
  auto* out16 = reinterpret_cast<UChar*>(buffers.nfc.data());
  int32_t made = unorm2_normalize(nfc, utf16, length, out16, static_cast<int32_t>(buffers.nfc.size()), &status);
  if (U_FAILURE(status)) return false;
  int32_t bytes = 0;
  buffers.out.resize(static_cast<std::size_t>(made) * 3 + 1);
  u_strToUTF8(buffers.out.data(), static_cast<int32_t>(buffers.out.size()), &bytes, out16, made, &status);
  if (U_FAILURE(status)) return false;
  buffers.out.resize(static_cast<std::size_t>(bytes));
  return true;
}

}  // namespace

std::string_view PrepareText(std::string_view text, bool nfc, EncodingBuffers& buffers) {
  std::size_t mark = 0;
  Form form = FormOf(text, mark);
  std::string_view utf8 = text;
  if (form != Form::kUtf8) {
    buffers.decoded.clear();
    std::string_view units = text.substr(mark);
    if (form == Form::kUtf16Le || form == Form::kUtf16Be) {
      DecodeUtf16(units, form == Form::kUtf16Be, buffers.decoded);
    } else {
      DecodeUtf32(units, form == Form::kUtf32Be, buffers.decoded);
    }
    utf8 = buffers.decoded;
  }
  if (!nfc || IsAscii(utf8) || !IsUtf8(utf8)) return utf8;
  return MakeNfc(utf8, buffers) ? std::string_view(buffers.out) : utf8;
}

}  // namespace mirovant::engine
