// Reading a text file held in memory, by the rules of TextStream reading:
// a line ends at CR, CR LF or LF alone, a byte 26 ends the data, numbers
// are tokens of characters above 32 (at most 32 for an integer, 64 for a
// real) between white characters, and the end test consumes the white
// characters before it. A failure is kept instead of ending the run: the
// first one sticks, and every later read then sees the end of the data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/short_string.h"

namespace mirovant {

class TextCursor {
 public:
  explicit TextCursor(std::string_view bytes) : bytes_(bytes) {}

  // As the TextStream operations of the same names.
  String255 ReadLine();
  void SkipLine();
  std::int32_t ReadInteger();
  long double ReadReal();
  bool AtEnd();
  // As BufferedBytes and PassBuffered of a text stream: the bytes from the
  // read position to the end (none once a read has failed).
  std::span<const unsigned char> BufferedBytes() const {
    if (error_ != 0) return {};
    return {reinterpret_cast<const unsigned char*>(bytes_.data()) + position_, bytes_.size() - position_};
  }
  void PassBuffered(std::size_t count) { position_ += count; }

  // 0, or the run-time error number of the first failed read.
  int error() const { return error_; }

 private:
  static constexpr int kEndOfData = -1;

  int Peek() const {
    if (error_ != 0 || position_ >= bytes_.size()) return kEndOfData;
    int c = static_cast<unsigned char>(bytes_[position_]);
    return c == 26 ? kEndOfData : c;
  }
  void SkipWhite();
  void PassLineEnd();
  std::string_view Token(std::size_t limit);

  std::string_view bytes_;
  std::size_t position_ = 0;
  int error_ = 0;
};

}  // namespace mirovant
