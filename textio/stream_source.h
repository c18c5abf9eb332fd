// A text stream as a source of the readers by position (profile/fixed_lines.h,
// profile/profile_reader.h; a TextCursor is the other source): it reads
// numbers and skips lines as the stream does.
//
// Errors end the run where they happen (textio.h).
#pragma once

#include <cstdint>
#include <span>

#include "textio/textio.h"

namespace mirovant {

struct StreamSource {
  TextStream& stream;
  void SkipLine(Where where = Where::current()) { mirovant::SkipLine(stream, where); }
  std::int32_t ReadInteger(Where where = Where::current()) { return mirovant::ReadInteger(stream, where); }
  long double ReadReal(Where where = Where::current()) { return mirovant::ReadReal(stream, where); }
  std::span<const unsigned char> BufferedBytes() const { return mirovant::BufferedBytes(stream); }
  void PassBuffered(int count) { mirovant::PassBuffered(stream, count); }
  int error() const { return 0; }
};

}  // namespace mirovant
