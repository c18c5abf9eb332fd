// The arithmetic that gives every machine the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ngram/fixed_math.h"

namespace mirovant::ngram {
namespace {

TEST(NgramFixedMath, ExactWhereTheResultIsAndCloseElsewhere) {
  // Ratios that are powers of two have whole logarithms, so equality is demanded without a
  // tolerance: 1/1024 gives -10.
  EXPECT_EQ(Log2Ratio(8, 1), 3.0L);
  EXPECT_EQ(Log2Ratio(1, 1024), -10.0L);
  EXPECT_EQ(Exp2Negative(0, 7), 1.0L);
  // The two arguments form the exponent as a quotient: 3840 / 1280 = 3, and 2^-3 = 0.125.
  EXPECT_EQ(Exp2Negative(3 * 1280, 1280), 0.125L);
  EXPECT_EQ(Exp2Negative(1000 * 1280, 1280), 0.0L);
  for (std::uint64_t n : {3ull, 5ull, 77ull, 1000003ull, 123456789012ull}) {
    for (std::uint64_t d : {1ull, 7ull, 4096ull, 999999937ull}) {
      EXPECT_NEAR(static_cast<double>(Log2Ratio(n, d)), std::log2(static_cast<double>(n) / static_cast<double>(d)),
                  1e-13)
          << n << "/" << d;
      // Below 2^-200 the power is taken as 0.
      double power = n / d >= 200 ? 0 : std::exp2(-static_cast<double>(n) / static_cast<double>(d));
      // The tolerance shrinks with the expected power. For 1000003/4096 the quotient is 244, so 0
      // is expected and only 1e-300 remains: a result of 2^-244, about 1e-74, would fail.
      EXPECT_NEAR(static_cast<double>(Exp2Negative(n, d)), power, power * 1e-14 + 1e-300) << n << "/" << d;
    }
  }
}

}  // namespace
}  // namespace mirovant::ngram
