// The line a run-time error ends the console output with:
// "Runtime error NNN at UUUU:LLLL." and CR LF, NNN the code in three digits,
// UUUU:LLLL upper-case hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirovant::test {

inline constexpr std::size_t kRunErrorLineLength = 33;

struct RunErrorLine {
  int code = 0;
  std::string location;  // "UUUU:LLLL"
};

// The code and location when text is exactly one such line, else nothing.
inline std::optional<RunErrorLine> ParseRunErrorLine(std::string_view text) {
  constexpr std::string_view kHead = "Runtime error ";
  // head, three digits, " at ", 4 hex, ":", 4 hex, ".\r\n"
  if (text.size() != kRunErrorLineLength || !text.starts_with(kHead)) return std::nullopt;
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

}  // namespace mirovant::test
