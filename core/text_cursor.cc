/*
 * Reads lines and numbers from a byte view by moving position_ forward. Peek folds the end of the
 * bytes, a byte 26 and an earlier failure into one end value, which stops the loops here. Number
 * reads skip white, try a plain scan in place, and otherwise cut a token and parse it; a bad token
 * sets error_.
 */
#include "core/text_cursor.h"

#include "core/number_text.h"
#include "core/system_error.h"

namespace mirovant {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr std::size_t kIntegerTokenLimit = 32;
constexpr std::size_t kRealTokenLimit = 64;

// The end value is negative and so not white, which stops SkipWhite; CR and LF are white, so a
// number may stand on a later line.
bool IsWhite(int c) { return c >= 0 && c <= 32 && c != 26; }

}  // namespace

void TextCursor::SkipWhite() {
  while (IsWhite(Peek())) ++position_;
}

void TextCursor::PassLineEnd() {
  for (int c; (c = Peek()) != kEndOfData;) {
    ++position_;
    if (c == kLineFeed) return;
    if (c == kCarriageReturn) {
      if (Peek() == kLineFeed) ++position_;
      return;
    }
  }
}

// A longer run is split: with limit 32, a run of 40 characters leaves 8 unread.
std::string_view TextCursor::Token(std::size_t limit) {
  SkipWhite();
  std::size_t start = position_;
  while (position_ - start < limit && Peek() > 32) ++position_;
  return bytes_.substr(start, position_ - start);
}

String255 TextCursor::ReadLine() {
  String255 line;
  for (int c; line.size() < String255::kCapacity && (c = Peek()) != kEndOfData && c != kCarriageReturn &&
              c != kLineFeed;
       ++position_)
    line.Append(static_cast<char>(c));
  // Also drops what the line holds beyond 255 bytes, so the next read starts on a new line.
  PassLineEnd();
  return line;
}

void TextCursor::SkipLine() { PassLineEnd(); }

// A plain number (number_text.h) is taken straight from the bytes when the
// byte after it ends its token; any other token goes the general way.
std::int32_t TextCursor::ReadInteger() {
  SkipWhite();
  // The scan reads bytes_ directly, not through Peek, so a kept failure must be tested here.
  if (error_ == 0) {
    const auto* end = reinterpret_cast<const unsigned char*>(bytes_.data() + bytes_.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    std::int32_t value;
    if (const unsigned char* after = ScanPlainInteger(p, end, value);
        after != nullptr && (after == end || *after <= 32)) {
      position_ += static_cast<std::size_t>(after - p);
      return value;
    }
  }
  std::string_view token = Token(kIntegerTokenLimit);
  std::int32_t value = 0;
  // An empty token, as at the end of the data, gives 0 without a failure.
  if (!token.empty() && !ParseInteger(token, value)) {
    error_ = kInvalidNumericFormat;
    return 0;
  }
  return value;
}

long double TextCursor::ReadReal() {
  SkipWhite();
  if (error_ == 0) {
    const auto* end = reinterpret_cast<const unsigned char*>(bytes_.data() + bytes_.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    ExtendedBits bits;
    if (const unsigned char* after = ScanPlainReal(p, end, bits); after != nullptr && (after == end || *after <= 32)) {
      position_ += static_cast<std::size_t>(after - p);
      return FromBits(bits);
    }
  }
  std::string_view token = Token(kRealTokenLimit);
  long double value = 0;
  if (!token.empty() && !ParseReal(token, value)) {
    error_ = kInvalidNumericFormat;
    return 0;
  }
  return value;
}

bool TextCursor::AtEnd() {
  SkipWhite();
  return Peek() == kEndOfData;
}

}  // namespace mirovant
