#include "engine/encoding.h"

#include <unicode/ustring.h>

#include <cstdint>

#include "core/byte_order.h"
#include "core/utf8.h"

namespace mirovant::engine {

namespace {

// Whether every byte is ASCII.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The NFC form of UTF-8 text into buffers.out; false when it is NFC already.
bool MakeNfc(std::string_view text, EncodingBuffers& buffers) {
  ngram::NfcText nfc = Nfc(text, buffers.nfc);
  if (!nfc.changed) return false;
  // A UTF-16 unit gives at most three UTF-8 bytes.
  UErrorCode status = U_ZERO_ERROR;
  int32_t bytes = 0;
  buffers.out.resize(nfc.units.size() * 3 + 1);
  u_strToUTF8(buffers.out.data(), static_cast<int32_t>(buffers.out.size()), &bytes, nfc.units.data(),
              static_cast<int32_t>(nfc.units.size()), &status);
  if (U_FAILURE(status)) return false;
  buffers.out.resize(static_cast<std::size_t>(bytes));
  return true;
}

}  // namespace

std::string_view PrepareText(std::string_view text, bool nfc, EncodingBuffers& buffers) {
  std::size_t mark = 0;
  TextForm form = FormOfMark(text, mark);
  std::string_view utf8 = text;
  if (form != TextForm::kUtf8) {
    buffers.decoded.clear();
    DecodeUnits(text.substr(mark), form, true, buffers.decoded);
    utf8 = buffers.decoded;
  }
  if (!nfc || IsAscii(utf8) || !IsUtf8(utf8)) return utf8;
  return MakeNfc(utf8, buffers) ? std::string_view(buffers.out) : utf8;
}

}  // namespace mirovant::engine
