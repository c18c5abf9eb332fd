// The check that a whole run ended with a run-time error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/program.h"
#include "support/run_error_line.h"

namespace mirovant::test {

// Passes when the run printed exactly `before`, then the run-time error line
// of `code` as its last line, and ended with status `code`. The location of
// the line goes to *location.
inline ::testing::AssertionResult EndsWithRunError(const RunResult& r, const std::string& before, int code,
                                                   std::string* location = nullptr) {
  if (r.out.compare(0, before.size(), before) != 0)
    return ::testing::AssertionFailure() << "output does not begin with the expected text:\n" << r.out;
  std::optional<RunErrorLine> line = ParseRunErrorLine(std::string_view(r.out).substr(before.size()));
  if (!line) return ::testing::AssertionFailure() << "after the expected text: \"" << r.out.substr(before.size()) << '"';
  if (line->code != code) return ::testing::AssertionFailure() << "run-time error " << line->code << ", not " << code;
  if (r.status != code) return ::testing::AssertionFailure() << "exit status " << r.status << ", not " << code;
  if (location != nullptr) *location = line->location;
  return ::testing::AssertionSuccess();
}

}  // namespace mirovant::test
