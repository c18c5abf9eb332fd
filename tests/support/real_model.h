// The 40-bit rounding of a stored Real, worked out on integers so that the
// tests do not check Store against itself.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace mirovant::test {

// m * 2^exponent (m > 0) with its significand cut to the top 40 bits of m,
// plus one when the dropped bits are at least half of the last kept bit's
// weight: to nearest, ties away from zero. No exponent limits.
inline long double Rounded40(std::uint64_t m, int exponent) {
  int width = std::bit_width(m);
  if (width <= 40) return std::ldexp(static_cast<long double>(m), exponent);
  int drop = width - 40;
  std::uint64_t kept = m >> drop;
  std::uint64_t rest = m & ((std::uint64_t{1} << drop) - 1);
  if (rest >= std::uint64_t{1} << (drop - 1)) ++kept;
  return std::ldexp(static_cast<long double>(kept), exponent + drop);
}

// A finite value rounded to 40 significant bits as Rounded40 does: the value
// a Real variable holds after the assignment, inside the Real range.
inline long double Round40(long double value) {
  if (value == 0) return 0;
  int exponent;
  long double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1), exact
  auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));   // exact: 64 bits
  long double rounded = Rounded40(m, exponent - 64);
  return value < 0 ? -rounded : rounded;
}

}  // namespace mirovant::test
