// A text brought to the form the languages were made from: UTF-16 and
// UTF-32 with a byte-order mark decoded to UTF-8, and UTF-8 made NFC.
//
// Errors: none. Units that are not characters (a lone surrogate, a value
// beyond U+10FFFF, a last unit cut short) become U+FFFD; bytes that are not
// UTF-8 are left as they are, and so is a text that holds any.
#pragma once

#include <string>
#include <string_view>
#include "ngram/nfc.h"

namespace mirovant::engine {

// Working space, reused from text to text.
struct EncodingBuffers {
  ngram::NfcBuffers nfc;
  std::string decoded;  // from UTF-16 or UTF-32
  std::string out;      // made NFC
};

// The text decoded, and made NFC when nfc is true: a view of text itself
// when nothing changes, else of one of the buffers.
std::string_view PrepareText(std::string_view text, bool nfc, EncodingBuffers& buffers);

}  // namespace mirovant::engine
