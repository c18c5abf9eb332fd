// The lines of an input, read in chunks and handed out in batches, for
// --lines, --jsonl and the list of --files-from: a line ends at LF (a CR
// before it is dropped) or at NUL, the last one may have no end, and a line
// longer than a sample is read is handed out as its beginning alone, the
// rest passed over as it comes. An input in UTF-16 or UTF-32 with a
// byte-order mark may be decoded to UTF-8 as it is read, so that every line
// is text.
//
// Errors: a read that fails ends the input; error() then says why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_order.h"

namespace mirovant::id {

struct LineSizes {
  std::size_t limit;  // a line longer than this, not yet ended, is cut to it
  std::size_t batch;  // lines handed out at a time, at most
  std::size_t chunk;  // bytes read before the lines are handed out
  std::size_t read;   // bytes asked of each read
};

// How the lines of an input are written.
struct LineForm {
  char end = '\n';     // LF (a CR before it dropped) or NUL
  bool decode = true;  // UTF-16 and UTF-32 with a byte-order mark decoded
};

// What Next hands out: complete lines, or the beginning of a long one.
struct LinePiece {
  std::vector<std::string_view> lines;  // without their ends; valid until the next call
  bool cut = false;                     // lines holds one line, its first `limit` bytes
};

class LineReader {
 public:
  LineReader(int fd, const LineSizes& sizes, const LineForm& form = {}) : fd_(fd), sizes_(sizes), form_(form) {}

  // The next piece; false at the end of the input. The input is read until
  // a chunk is full, it ends, or nothing more is waiting, so that a pipe's
  // lines come out as they arrive.
  bool Next(LinePiece& piece);

  // The bytes of the input consumed so far: those of every line handed out
  // (of its UTF-8, when it is decoded).
  std::size_t consumed() const { return consumed_ + start_; }
  // The system's error number of a read that failed, else 0.
  int error() const { return error_; }

 private:
  enum class Step { kRead, kLines, kLong, kCompact };
  void Fill();
  void Decode();
  void Lines(LinePiece& piece);
  bool Long(LinePiece& piece);

  int fd_;
  LineSizes sizes_;
  LineForm form_;
  TextForm units_ = TextForm::kUtf8;  // the input's form, once its start is read
  bool started_ = false;              // the start read, and its mark looked for
  std::string undecoded_;             // bytes read, not yet decoded: a unit cut short
  Step step_ = Step::kRead;
  std::string buffer_;
  std::size_t start_ = 0;     // the first byte of the next line
  std::size_t scanned_ = 0;   // no line end in buffer_ before this place
  std::size_t consumed_ = 0;  // bytes dropped from the front of buffer_
  bool skipping_ = false;     // in a line longer than limit, after its beginning
  bool end_ = false;
  int error_ = 0;
};

}  // namespace mirovant::id
