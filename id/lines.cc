#include "id/lines.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "core/whole_file.h"

namespace mirovant::id {

namespace {

// True when fd has nothing more to read at once.
bool NothingWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

}  // namespace

bool LineReader::Next(LinePiece& piece) {
  for (;;) {
    switch (step_) {
      case Step::kRead:
        if (end_) return false;
        Fill();
        step_ = Step::kLines;
        break;
      case Step::kLines:
        Lines(piece);
        if (piece.lines.size() < sizes_.batch) step_ = Step::kLong;
        if (!piece.lines.empty()) return true;
        break;
      case Step::kLong:
        step_ = Step::kCompact;
        if (Long(piece)) return true;
        break;
      case Step::kCompact:
        buffer_.erase(0, start_);
        consumed_ += start_;
        scanned_ = scanned_ > start_ ? scanned_ - start_ : 0;
        start_ = 0;
        step_ = Step::kRead;
        break;
    }
  }
}

void LineReader::Fill() {
  // A decoded input is read into undecoded_, then decoded onto buffer_.
  std::string& into = units_ == TextForm::kUtf8 ? buffer_ : undecoded_;
  for (;;) {
    std::size_t old = into.size();
    into.resize(old + sizes_.read);
    long n = ReadSome(fd_, into.data() + old, sizes_.read);
    into.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0) error_ = errno;
    if (n <= 0) end_ = true;
    if (end_) break;
    // The start is read as far as it may still grow into a longer mark.
    if (!started_ && MarkMayGrow(buffer_)) continue;
    if (buffer_.size() - start_ + undecoded_.size() >= sizes_.chunk || NothingWaiting(fd_)) break;
  }
  Decode();

  // The rest of a line longer than a sample is read is passed over.
  if (skipping_) {
    std::size_t newline = std::string_view(buffer_).find(form_.end, start_);
    skipping_ = newline == std::string_view::npos;
    start_ = skipping_ ? buffer_.size() : newline + 1;
  }
}

// A mark at the start of the input chooses its form; the units read so far
// are then decoded, but for a unit cut short or a pair not yet whole.
void LineReader::Decode() {
  if (!started_) {
    started_ = true;
    std::size_t mark = 0;
    TextForm form = FormOfMark(buffer_, mark);
    if (form_.decode && form != TextForm::kUtf8) {
      units_ = form;
      undecoded_.assign(buffer_, mark);
      buffer_.clear();
    }
  }
  if (units_ == TextForm::kUtf8) return;
  undecoded_.erase(0, DecodeUnits(undecoded_, units_, end_, buffer_));
}

// The next complete lines, at most a batch, so that memory does not grow
// with the number of lines; the search for a line end goes on from where
// the last one stopped, so that a long line is scanned once.
void LineReader::Lines(LinePiece& piece) {
  piece.lines.clear();
  piece.cut = false;
  std::string_view data(buffer_);
  for (std::size_t from = std::max(start_, scanned_); piece.lines.size() < sizes_.batch;) {
    std::size_t newline = data.find(form_.end, from);
    if (newline == std::string_view::npos) {
      scanned_ = data.size();
      break;
    }
    std::size_t stop = form_.end == '\n' && newline > start_ && data[newline - 1] == '\r' ? newline - 1 : newline;
    piece.lines.push_back(data.substr(start_, stop - start_));
    from = start_ = newline + 1;
  }
  if (end_ && piece.lines.size() < sizes_.batch && start_ < data.size()) {  // a last line without its end
    piece.lines.push_back(data.substr(start_));
    start_ = data.size();
  }
}

// A line longer than a sample is read, and not yet ended: its beginning,
// the rest passed over as it comes.
bool LineReader::Long(LinePiece& piece) {
  if (end_ || buffer_.size() - start_ <= sizes_.limit) return false;
  piece.lines.assign(1, std::string_view(buffer_).substr(start_, sizes_.limit));
  piece.cut = true;
  skipping_ = true;
  std::size_t newline = std::string_view(buffer_).find(form_.end, start_ + sizes_.limit);
  if (newline != std::string_view::npos) {
    skipping_ = false;
    start_ = newline + 1;
  } else {
    start_ = buffer_.size();
  }
  scanned_ = start_;
  return true;
}

}  // namespace mirovant::id
