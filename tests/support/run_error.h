// The line a run-time error ends the console output with:
// "Runtime error NNN at UUUU:LLLL." and CR LF, NNN the code in three digits,
// UUUU:LLLL upper-case hexadecimal.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "support/program.h"

namespace mirovant::test {

struct RunErrorLine {
  int code = 0;
  std::string location;  // "UUUU:LLLL"
};

// The code and location when text is exactly one such line, else nothing.
inline std::optional<RunErrorLine> ParseRunErrorLine(std::string_view text) {
  constexpr std::string_view kHead = "Runtime error ";
  // head, three digits, " at ", 4 hex, ":", 4 hex, ".\r\n"
  if (text.size() != kHead.size() + 3 + 4 + 9 + 3 || !text.starts_with(kHead)) return std::nullopt;
  text.remove_prefix(kHead.size());
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto hex = [&](char c) { return digit(c) || (c >= 'A' && c <= 'F'); };
  if (!digit(text[0]) || !digit(text[1]) || !digit(text[2]) || text.substr(3, 4) != " at ") return std::nullopt;
  std::string_view location = text.substr(7, 9);
  for (std::size_t i = 0; i < location.size(); ++i)
    if (i == 4 ? location[i] != ':' : !hex(location[i])) return std::nullopt;
  if (text.substr(16) != ".\r\n") return std::nullopt;
  return RunErrorLine{(text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0'), std::string(location)};
}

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
