// The shortcut of WriteReal's text against the general method: random
// values of the shapes the system writes and of every shape near them
// (exact halves, long runs of nines, the ends of the shortcut's range,
// random bits), each written both ways, must give the same text wherever
// the shortcut answers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "support/random.h"

namespace mirovant {
namespace {

long double PowerOfTen(int n) {
  long double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

long double RandomValue(Random& random) {
  long double value = 0;
  switch (random.Below(6)) {
    case 0:  // a decimal of up to 9 digits, as a profile holds, a few units off
      value = static_cast<long double>(random.Below(1000000000)) / PowerOfTen(random.Below(10));
      value = std::nextafter(value, random.OneIn(2) ? 0.0L : 1e30L);
      break;
    case 1:  // an exact binary fraction: halves at the dropped digit
      value = std::ldexp(static_cast<long double>(random.Next() >> random.Below(64)), -random.Below(70));
      break;
    case 2: {  // digits followed by a run of nines (or zeros), then more
      long double base = static_cast<long double>(random.Below(100000000));
      long double run = 1 - std::ldexp(1.0L, -random.Below(64));
      value = (base + (random.OneIn(2) ? run : 1 - run)) / PowerOfTen(random.Below(10));
      break;
    }
    case 3:  // near the ends of the shortcut's range
      value = std::ldexp(1.0L, random.OneIn(2) ? 26 : -64);
      for (int steps = random.Below(4); steps > 0; --steps)
        value = std::nextafter(value, random.OneIn(2) ? 0.0L : 1e30L);
      break;
    case 4:  // near the powers of ten, where the first digit moves
      value = std::nextafter(PowerOfTen(random.Below(9)) / PowerOfTen(random.Below(12)),
                             random.OneIn(2) ? 0.0L : 1e30L);
      break;
    default: {  // random bits over a wide range of magnitudes
      std::uint64_t significand = random.Next() | (std::uint64_t{1} << 63);
      value = std::ldexp(static_cast<long double>(significand), -64 - random.Below(80) + 30);
      break;
    }
  }
  return random.OneIn(4) ? -value : value;
}

constexpr int kValues = 400'000;

TEST(FormatRealShortcut, GivesTheGeneralText) {
  Random random(17);
  int taken = 0;
  int eligible = 0;
  for (int i = 0; i < kValues; ++i) {
    long double value = RandomValue(random);
    int decimals = random.Below(11);
    char shortcut[kRealTextCapacity];
    char general[kRealTextCapacity];
    int n = FormatRealShortcut(value, decimals, shortcut);
    int g = FormatRealGeneral(value, decimals, general);
    char whole[kRealTextCapacity];
    int w = FormatReal(value, decimals, whole);
    ASSERT_EQ(std::string(whole, static_cast<std::size_t>(w)), std::string(general, static_cast<std::size_t>(g)));
    if (n > 0) {
      ++taken;
      ASSERT_EQ(std::string(shortcut, static_cast<std::size_t>(n)), std::string(general, static_cast<std::size_t>(g)))
          << std::hexfloat << value << " with " << decimals << " decimals";
    }
    long double magnitude = std::fabs(value);
    eligible += decimals <= 8 && (magnitude == 0 || (magnitude >= std::ldexp(1.0L, -64) && magnitude < std::ldexp(1.0L, 26)));
  }
  RecordProperty("values", kValues);
  RecordProperty("taken", taken);
  // Most values in its range take the shortcut, and some of them do not
  // (the ones whose rest lies too near a carry): both ways are exercised.
  EXPECT_GT(taken, eligible * 3 / 4);
  EXPECT_LT(taken, eligible);
  EXPECT_GT(kValues - taken, kValues / 5);
}

// Texts the shortcut must give, worked by hand: the exact half at the
// dropped digit rounds up, a carry through nines, the sign of a zero text
// (none for -0), and the shortcut's ends.
TEST(FormatRealShortcut, Edges) {
  struct Case {
    long double value;
    int decimals;
    const char* text;  // nullptr: the shortcut declines
  };
  const Case kCases[] = {
      {1.0L / 256, 7, "0.0039063"},   {-1.0L / 256, 7, "-0.0039063"}, {0x1.fffffp-1L, 5, "1.00000"},
      {-0x1p-21L, 5, "-0.00000"},     {64.5L, 4, "64.5000"},          {123456789.0L, 5, nullptr},
      {0.5L, 9, nullptr},             {0.0L, 7, "0.0000000"},             {0x1p-65L, 7, nullptr},
      {0x1p-64L, 7, "0.0000000"},     {0x1.dp-25L, 7, "0.0000001"},    {0.7071067811865476L, 5, "0.70711"},
      {9.999999996L, 7, "10.0000000"}, {2.5L, 0, "3"},                 {-0x1p-20L, 5, "-0.00000"}, {-0.0L, 5, "0.00000"}};
  for (const Case& c : kCases) {
    char text[kRealTextCapacity];
    int n = FormatRealShortcut(c.value, c.decimals, text);
    if (c.text == nullptr) {
      EXPECT_EQ(n, 0) << std::hexfloat << c.value;
    } else {
      EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), c.text) << std::hexfloat << c.value;
    }
  }
}

}  // namespace
}  // namespace mirovant
