// A text brought to the form the languages were made from: UTF-16 and
// UTF-32 with a byte-order mark decoded to UTF-8, and UTF-8 made NFC.
//
// Errors: none. Units that are not characters (a lone surrogate, a value
// beyond U+10FFFF, a last unit cut short) become U+FFFD; bytes that are not
// UTF-8 are left as they are, and so is a text that holds any.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ngram/nfc.h"

namespace mirovant::engine {

// A text longer than this is prepared a piece of this many bytes at a
// time, so that its preparation holds a few times a piece and the
// beginning the methods take, not a few times the text.
inline constexpr std::size_t kPreparePiece = std::size_t{1} << 20;

// Working space, reused from text to text.
struct EncodingBuffers {
  ngram::NfcBuffers nfc;
  std::string decoded;  // a piece decoded from UTF-16 or UTF-32
  std::string pending;  // the end of a piece, not made NFC until the next piece
  std::string out;      // made NFC, or decoded; of a long text, its beginning
};

// Asked with the beginning of a long text prepared so far: true when the
// methods read nothing past it.
using Enough = std::function<bool(std::string_view prepared)>;

// The text decoded, and made NFC when nfc is true: a view of text itself
// when nothing changes, else of one of the buffers. Of a text longer than
// kPreparePiece, enough (when given) is asked after every piece but the
// last, and the view is then of the beginning prepared when it says true.
std::string_view PrepareText(std::string_view text, bool nfc, EncodingBuffers& buffers, const Enough& enough = {});

// Gives up the buffers that a long text has grown past a few pieces.
void ShrinkLongBuffers(EncodingBuffers& buffers);

}  // namespace mirovant::engine
