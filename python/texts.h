// Python texts as the library takes them: the bytes of a str in UTF-8, or
// of a bytes object as they are.
//
// Errors are Python exceptions: TypeError for anything that is not str or
// bytes, ValueError for a str that UTF-8 cannot encode (a lone surrogate).
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirovant::python {

// The bytes of one text. The view points into the object, which must
// outlive it (both kinds are immutable); `what` names the text in messages.
std::string_view TextBytes(pybind11::handle text, const char* what);

// Many texts copied out of their objects into one buffer, so that the
// library can read them while other Python threads run.
class TextBatch {
 public:
  explicit TextBatch(pybind11::handle texts);
  TextBatch(const TextBatch&) = delete;  // the views point into bytes_
  TextBatch& operator=(const TextBatch&) = delete;
  const std::vector<std::string_view>& views() const { return views_; }

 private:
  std::string bytes_;
  std::vector<std::string_view> views_;
};

}  // namespace mirovant::python
