// The files of a run: those of the command line, then those named in a
// list (--files-from), read as they are needed, so that the first ones are
// identified while the list is still being written, in memory that does
// not grow with it.
//
// Errors: a list that cannot be read, a name longer than a path can be, or
// standard input named where it cannot be ends the names: Next is false,
// and error() says why (a usage error).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "id/lines.h"

namespace mirovant::id {

class FileList {
 public:
  // list_fd: the list, open (-1: none); list_name: its name ("-" for
  // standard input); end: what ends a name in it ('\n' or '\0').
  FileList(std::vector<std::string> given, int list_fd, const std::string& list_name, char end);

  // Up to count more names into names, without waiting for the list when
  // some are there; false when there are no more, or on an error.
  bool Next(std::size_t count, std::vector<std::string>& names);
  const std::string& error() const { return error_; }

 private:
  bool Take(std::string_view name, std::vector<std::string>& names);

  std::vector<std::string> given_;
  std::size_t next_given_ = 0;
  std::optional<LineReader> list_;
  std::string list_name_;
  LinePiece piece_;
  std::size_t next_line_ = 0;
  bool input_named_ = false;  // standard input is a sample already
  std::string error_;
};

}  // namespace mirovant::id
