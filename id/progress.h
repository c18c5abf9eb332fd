// The progress bar on standard error, shown only when it is a terminal and
// the work has run for a second.
#pragma once

#include <chrono>
#include <cstddef>

namespace mirovant::id {

class Progress {
 public:
  Progress();
  // done of total units (total 0: unknown), samples so far.
  void Show(std::size_t done, std::size_t total, std::size_t samples);
  // Removes the bar before other text goes to standard error, and at the end.
  void Clear();

 private:
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace mirovant::id
