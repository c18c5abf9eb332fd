#include "id/file_list.h"

#include <climits>
#include <cstring>

namespace mirovant::id {

namespace {

// A name longer than this cannot be opened; past it the list is refused,
// so that an endless one (/dev/zero) does not fill memory.
constexpr std::size_t kNameLimit = PATH_MAX;
constexpr LineSizes kListSizes{kNameLimit, 4096, std::size_t{1} << 16, std::size_t{1} << 16};

}  // namespace

FileList::FileList(std::vector<std::string> given, int list_fd, const std::string& list_name, char end)
    : given_(std::move(given)), list_name_(list_name) {
  for (const std::string& name : given_) input_named_ = input_named_ || name == "-";
  if (list_fd >= 0) list_.emplace(list_fd, kListSizes, LineForm{end, false});
}

bool FileList::Take(std::string_view name, std::vector<std::string>& names) {
  if (name.empty()) return true;  // an empty line is passed over
  if (name == "-") {
    if (list_name_ == "-") {
      error_ = "standard input cannot be both the list of files and a sample";
      return false;
    }
    if (input_named_) {
      error_ = "standard input (-) can be named only once";
      return false;
    }
    input_named_ = true;
  }
  names.emplace_back(name);
  return true;
}

bool FileList::Next(std::size_t count, std::vector<std::string>& names) {
  names.clear();
  if (!error_.empty()) return false;
  while (names.size() < count && next_given_ < given_.size()) names.push_back(given_[next_given_++]);
  while (names.size() < count && list_) {
    if (next_line_ < piece_.lines.size()) {
      if (!Take(piece_.lines[next_line_++], names)) return false;
      continue;
    }
    if (!names.empty()) break;  // what is there, before waiting for more
    next_line_ = 0;
    if (!list_->Next(piece_)) {
      if (list_->error() != 0) error_ = list_name_ + ": " + std::strerror(list_->error());
      piece_.lines.clear();
      list_.reset();
      if (!error_.empty()) return false;
      break;
    }
    if (piece_.cut) {
      error_ = list_name_ + ": a name longer than " + std::to_string(kNameLimit) + " bytes";
      return false;
    }
  }
  return !names.empty();
}

}  // namespace mirovant::id
