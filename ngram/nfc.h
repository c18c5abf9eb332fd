// Unicode's composed form (NFC) of UTF-8 text, from ICU's data, for both
// methods: the n-grams read every text through it, and the profiles' text
// preparation makes a text NFC before its profile is taken.
//
// Errors: none that a caller sees. A byte that is not part of a UTF-8
// character becomes U+FFFD; should ICU itself fail, the text is empty.
#pragma once

#include <string_view>
#include <vector>

namespace mirovant::ngram {

// Working space, reused from text to text (it is in every workspace).
struct NfcBuffers {
  std::vector<char16_t> utf16;  // the text as it came
  std::vector<char16_t> nfc;    // made NFC, when it was not
};

struct NfcText {
  std::u16string_view units;  // in UTF-16, a view of one of the buffers
  bool changed = false;       // false: the text was NFC already
};

// The NFC form of text, in UTF-16.
NfcText Nfc(std::string_view text, NfcBuffers& buffers);

}  // namespace mirovant::ngram
