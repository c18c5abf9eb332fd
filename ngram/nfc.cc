#include "ngram/nfc.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>

namespace mirovant::ngram {

NfcText Nfc(std::string_view text, NfcBuffers& buffers) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return {};
  // A UTF-8 byte gives at most one UTF-16 unit.
  buffers.utf16.resize(text.size() + 1);
  int32_t length = 0;
  u_strFromUTF8WithSub(buffers.utf16.data(), static_cast<int32_t>(buffers.utf16.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  const char16_t* units = buffers.utf16.data();
  // Most text is NFC already, and ICU says so without composing it.
  if (unorm2_spanQuickCheckYes(nfc, units, length, &status) == length && U_SUCCESS(status))
    return {{units, static_cast<std::size_t>(length)}, false};
  status = U_ZERO_ERROR;
  // Composition lengthens a text by at most a factor of 3 in UTF-16; should
  // a later ICU allow more, it says how much and the text is made again.
  buffers.nfc.resize(static_cast<std::size_t>(length) * 3 + 16);
  int32_t made = unorm2_normalize(nfc, units, length, buffers.nfc.data(), static_cast<int32_t>(buffers.nfc.size()),
                                  &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    buffers.nfc.resize(static_cast<std::size_t>(made));
    made = unorm2_normalize(nfc, units, length, buffers.nfc.data(), made, &status);
  }
  if (U_FAILURE(status)) return {};
  return {{buffers.nfc.data(), static_cast<std::size_t>(made)}, true};
}

}  // namespace mirovant::ngram
