// Real: stores round to 40 significant bits, ties away from zero, within
// the range 2^-128 .. 2^127; the arithmetic failures end the run.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/real.h"
#include "support/real_model.h"
#include "textio/real_run.h"

namespace mirovant {
namespace {

using test::Rounded40;

// The 64-bit significand of the extended format holds each m exactly, and ldexp changes only the
// exponent, so within the exponents used here the rounding under test is Store's alone.
long double Scaled(std::uint64_t m, int exponent) { return std::ldexp(static_cast<long double>(m), exponent); }

// The random shift gives m widths from 1 to 64 bits, so some values already fit in 40 bits and
// must come back unchanged, while the others lose up to 24 bits.
TEST(RealStoreTest, RoundsRandomValuesTo40Bits) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t m = random() >> (random() % 64);
    // Zero has no leading bit to place in the range; the table of edges covers it.
    if (m == 0) continue;
    // The value lies from 2^(width - 1 + exponent) up to, but not including, 2^(width + exponent).
    // For m = 5 the width is 3 and the exponents run from -130 to 123, giving 1.25 * 2^-128 at one
    // end and 1.25 * 2^125 at the other.
    int width = std::bit_width(m);
    // Keep the value and its rounding inside [2^-128, 2^126].
    std::uniform_int_distribution<int> exponents(-128 - width + 1, 126 - width);
    int exponent = exponents(random);
    long double expected = Rounded40(m, exponent);
    ASSERT_EQ(Store(Scaled(m, exponent)), expected) << std::hex << m << " * 2^" << std::dec << exponent;
    ASSERT_EQ(Store(-Scaled(m, exponent)), -expected) << std::hex << m << " * -2^" << std::dec << exponent;
  }
}

// Exact halves go away from zero, on both signs; just below a half goes
// toward zero, just above away.
TEST(RealStoreTest, TiesGoAwayFromZero) {
  std::mt19937_64 random(7);
  // A kept part of 40 bits plus at most 24 dropped bits still fits in 64. The kept values include
  // even ones, where rounding half to even would go the other way, and forty 1 bits, where the
  // carry gives 2^40.
  for (int drop = 1; drop <= 24; ++drop) {
    for (std::uint64_t kept : {std::uint64_t{1} << 39, (std::uint64_t{1} << 40) - 1,
                               (std::uint64_t{1} << 39) | (random() >> 25), (std::uint64_t{1} << 39) | 2}) {
      SCOPED_TRACE(::testing::Message() << std::hex << kept << " drop " << std::dec << drop);
      std::uint64_t half = std::uint64_t{1} << (drop - 1);
      // With kept = 2^39 and drop = 1, half is 1 and tie is 2^40 + 1. Its neighbours tie - 1 and
      // tie + 1 are then exactly the two 40-bit results.
      std::uint64_t tie = (kept << drop) | half;
      for (int exponent : {-100, -drop, 0, 20}) {
        long double up = Scaled(kept + 1, exponent + drop);
        long double down = Scaled(kept, exponent + drop);
        EXPECT_EQ(Store(Scaled(tie, exponent)), up);
        EXPECT_EQ(Store(-Scaled(tie, exponent)), -up);
        EXPECT_EQ(Store(Scaled(tie - 1, exponent)), down);
        EXPECT_EQ(Store(-Scaled(tie - 1, exponent)), -down);
        EXPECT_EQ(Store(Scaled(tie + 1, exponent)), up);
      }
    }
  }
}

struct StoreCase {
  const char* label;
  long double value;
  long double stored;
};

TEST(RealStoreTest, EdgesOfTheRange) {
  // This is 2^127 - 2^87, forty 1 bits with a last-place step of 2^87. Below, an offset of 2^85 is
  // therefore a quarter step and 2^86 an exact half.
  constexpr long double kLargest = (2.0L - 0x1p-39L) * 0x1p126L;
  // The lower limit applies after rounding. Just under 2^-128 the 40-bit step is 2^-168, so a gap
  // of 2^-170 rounds up into the range, while 2^-160 is 256 whole steps and the result stays too
  // small.
  const StoreCase cases[] = {
      {"zero", 0.0L, 0.0L},
      {"one", 1.0L, 1.0L},
      {"40 bits exactly", 1.0L + 0x1p-39L, 1.0L + 0x1p-39L},
      {"the smallest magnitude", 0x1p-128L, 0x1p-128L},
      {"minus the smallest", -0x1p-128L, -0x1p-128L},
      {"below the smallest", 0x1p-129L, 0.0L},
      {"minus below the smallest", -0x1p-129L, 0.0L},
      {"rounds up to the smallest", 0x1p-128L - 0x1p-170L, 0x1p-128L},
      {"rounds to below the smallest", 0x1p-128L - 0x1p-160L, 0.0L},
      {"smallest normal extended", LDBL_MIN, 0.0L},
      {"smallest extended", LDBL_TRUE_MIN, 0.0L},
      {"the largest magnitude", kLargest, kLargest},
      {"minus the largest", -kLargest, -kLargest},
      {"rounds up to the largest", kLargest - 0x1p85L, kLargest},
      {"rounds down to the largest", kLargest + 0x1p85L, kLargest},
      {"a tie that goes up to the largest", kLargest - 0x1p86L, kLargest},
      {"just below that tie", kLargest - 0x1p86L - 0x1p70L, kLargest - 0x1p87L},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Equality does not tell -0 from 0, so the sign of a zero result is left open.
    EXPECT_EQ(Store(c.value), c.stored);
  }
}

// Called inside EXPECT_EXIT, so it redirects the child process alone and the test's own output
// stays intact.
void SilenceStandardOutput() {
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
}

TEST(RealDeathTest, StoreBeyondTheRange) {
  // The first three values are smaller in magnitude than 2^127 and leave the range only by
  // rounding. The stored field is not read here.
  const StoreCase cases[] = {
      {"rounds up to 2^127", (2.0L - 0x1p-41L) * 0x1p126L, 0},
      {"a tie that goes up to 2^127", (2.0L - 0x1p-40L) * 0x1p126L, 0},
      {"minus a tie that goes to -2^127", -(2.0L - 0x1p-40L) * 0x1p126L, 0},
      {"2^127", 0x1p127L, 0},
      {"largest extended", LDBL_MAX, 0},
      {"infinity", std::numeric_limits<long double>::infinity(), 0},
      {"minus infinity", -std::numeric_limits<long double>::infinity(), 0},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(
        {
          SilenceStandardOutput();
          Store(c.value);
        },
        ::testing::ExitedWithCode(kFloatOverflow), "");
  }
  // NaN has its own exit code, so it cannot share the loop above.
  EXPECT_EXIT(
      {
        SilenceStandardOutput();
        Store(std::numeric_limits<long double>::quiet_NaN());
      },
      ::testing::ExitedWithCode(kInvalidOperation), "");
}

TEST(RealArithmeticTest, DivideAndSquareRoot) {
  EXPECT_EQ(Divide(6, 3), 2.0L);
  // The quotient keeps all 64 bits, as Divide does not round to the 40 bits of a store.
  EXPECT_EQ(Divide(1, 3), 0xaaaaaaaaaaaaaaabp-65L);  // 1/3 rounded to 64 bits
  EXPECT_EQ(Divide(0, -5), 0.0L);
  EXPECT_EQ(Divide(LDBL_TRUE_MIN, 4), 0.0L);  // underflow passes silently
  EXPECT_EQ(SquareRoot(0), 0.0L);
  EXPECT_EQ(SquareRoot(0.25L), 0.5L);
  EXPECT_EQ(SquareRoot(2), 0xb504f333f9de6484p-63L);  // isqrt(2^127), rounded
}

// The operation is held as a function pointer so that it runs only when called inside EXPECT_EXIT;
// evaluated while the table is built, it would end the test process itself.
struct ArithmeticFailure {
  const char* label;
  int code;
  long double (*operation)();
};

TEST(RealDeathTest, ArithmeticFailures) {
  const ArithmeticFailure cases[] = {
      {"0 / 0", kInvalidOperation, [] { return Divide(0, 0); }},
      {"1 / 0", kDivisionByZero, [] { return Divide(1, 0); }},
      {"-1 / 0", kDivisionByZero, [] { return Divide(-1, 0); }},
      {"1 / -0", kDivisionByZero, [] { return Divide(1, -0.0L); }},
      {"quotient beyond the range", kFloatOverflow, [] { return Divide(LDBL_MAX, 0.5L); }},
      {"square root of -1", kInvalidOperation, [] { return SquareRoot(-1); }},
      {"square root of the smallest negative", kInvalidOperation, [] { return SquareRoot(-LDBL_TRUE_MIN); }},
  };
  for (const ArithmeticFailure& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(
        {
          SilenceStandardOutput();
          c.operation();
        },
        ::testing::ExitedWithCode(c.code), "");
  }
}

}  // namespace
}  // namespace mirovant
