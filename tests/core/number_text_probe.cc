// Answers the number-text oracle: reads requests from standard input, one a
// line, and writes one answer line for each.
//   W <20 hex digits> <decimals>  ->  FormatReal's text of that 80-bit value
//   R <token>                     ->  the 20 hex digits ReadReal's syntax
//                                     and arithmetic give, or "bad"
// The 20 hex digits are the sign and exponent word, then the significand.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "core/number_text.h"

namespace {

struct Bits {
  std::uint64_t significand;
  std::uint16_t word;
};
static_assert(sizeof(long double) >= 10);

long double FromHex(const std::string& hex) {
  Bits bits{std::strtoull(hex.substr(4).c_str(), nullptr, 16),
            static_cast<std::uint16_t>(std::strtoul(hex.substr(0, 4).c_str(), nullptr, 16))};
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.word, 2);
  return value;
}

std::string ToHex(long double value) {
  Bits bits{};
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.word, reinterpret_cast<const char*>(&value) + 8, 2);
  char text[24];
  std::snprintf(text, sizeof text, "%04X%016" PRIX64, bits.word, bits.significand);
  return text;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    if (line.size() >= 2 && line[0] == 'W') {
      std::size_t blank = line.find(' ', 2);
      long double value = FromHex(line.substr(2, blank - 2));
      char text[mirovant::kRealTextCapacity];
      int length = mirovant::FormatReal(value, std::atoi(line.c_str() + blank + 1), text);
      out.append(text, static_cast<std::size_t>(length));
    } else if (line.size() >= 2 && line[0] == 'R') {
      long double value;
      out += mirovant::ParseReal(std::string_view(line).substr(2), value) ? ToHex(value) : "bad";
    } else {
      std::cerr << "bad request: " << line << '\n';
      return 2;
    }
    out += '\n';
    if (out.size() > 1 << 16) {
      std::cout << out;
      out.clear();
    }
  }
  std::cout << out;
  return std::cout ? 0 : 1;
}
