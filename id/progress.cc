/*
 * Draws a one-line progress bar on standard error, rewriting it in place. Show limits redraws by
 * the clock and notes that a bar is on screen; Clear erases only when that note is set.
 */
#include "id/progress.h"

#include <unistd.h>

#include <string>

#include "core/whole_file.h"

namespace mirovant::id {

namespace {
constexpr auto kDelay = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(100);
constexpr int kWidth = 30;
}  // namespace

Progress::Progress()
    : terminal_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::Show(std::size_t done, std::size_t total, std::size_t samples) {
  if (!terminal_) return;
  auto now = std::chrono::steady_clock::now();
  // After Clear, shown_ is false, so the next Show redraws without waiting for kInterval.
  if (now - start_ < kDelay || (shown_ && now - last_ < kInterval)) return;
  last_ = now;
  std::string line = "\r\x1b[K";
  if (total > 0) {
    // Clamping at total keeps kWidth - filled from wrapping; 50 of 200 gives 7 marks and 25%.
    std::size_t filled = done >= total ? kWidth : done * kWidth / total;
    line += '[';
    line.append(filled, '#');
    line.append(kWidth - filled, ' ');
    line += "] " + std::to_string(done >= total ? 100 : done * 100 / total) + "% ";
  }
  line += std::to_string(samples) + " samples";
  WriteAll(STDERR_FILENO, line);
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  WriteAll(STDERR_FILENO, "\r\x1b[K");
  shown_ = false;
}

}  // namespace mirovant::id
