// The token syntax of ReadInteger and ReadReal, and the value ReadReal
// computes: every mantissa step and the one scaling by a power of ten each
// rounded once at the working precision.
#include <cstdint>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/number_text.h"

namespace mirovant {
namespace {

struct IntegerCase {
  const char* token;
  bool valid;
  std::int32_t value;
};

TEST(ParseIntegerTest, Syntax) {
  const IntegerCase cases[] = {
      // Decimal, with an optional sign, over the whole 32-bit range.
      {"0", true, 0},
      {"7", true, 7},
      {"+12", true, 12},
      {"-0", true, 0},
      {"00012", true, 12},
      {"-5", true, -5},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"000000000000000000000000000002147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      // Hexadecimal: a 32-bit pattern.
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"$0", true, 0},
      {"$7FFFFFFF", true, 2147483647},
      {"$80000000", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"$00000000FF", true, 255},
      {"-$1", true, -1},
      {"+$10", true, 16},
      {"$100000000", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$G", false, 0},
      {"$-1", false, 0},
      {"$1F.", false, 0},
      // The whole token must be the number.
      {"12abc", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"+-1", false, 0},
      {"--1", false, 0},
      {"12.0", false, 0},
      {"1e3", false, 0},
      {"0x10", false, 0},
      {"1$", false, 0},
      {"abc", false, 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.token);
    std::int32_t value = 12345;
    EXPECT_EQ(ParseInteger(c.token, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    }
  }
}

struct RealCase {
  const char* token;
  bool valid;
  long double value;
};

void CheckReals(const RealCase* begin, const RealCase* end) {
  for (const RealCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->token);
    long double value = 12345;
    EXPECT_EQ(ParseReal(c->token, value), c->valid);
    if (c->valid) {
      // The very value expected, to the last bit.
      EXPECT_EQ(value, c->value) << std::hexfloat << "got " << value << " expected " << c->value;
    }
  }
}

template <std::size_t N>
void CheckReals(const RealCase (&cases)[N]) {
  CheckReals(cases, cases + N);
}

TEST(ParseRealTest, Syntax) {
  const RealCase cases[] = {
      {".5", true, 0.5L},
      {".", true, 0.0L},
      {"5.", true, 5.0L},
      {"1e3", true, 1000.0L},
      {"1.5E+2", true, 150.0L},
      {"0.5000000", true, 0.5L},
      {"-2.25", true, -2.25L},
      {"+.5e1", true, 5.0L},
      {"-.", true, 0.0L},
      {".e5", true, 0.0L},
      {"100e-2", true, 1.0L},
      {"12.5e-1", true, 1.25L},
      {"0.1e1", true, 1.0L},
      {"007", true, 7.0L},
      // The exponent is an integer in the syntax of ReadInteger.
      {"1e$A", true, 1e10L},
      {"2E-$2", true, 0.02L},
      {"1e+0", true, 1.0L},
      // Not numbers.
      {"abc", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"e5", false, 0},
      {"-e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1e1.5", false, 0},
      {"1.5.2", false, 0},
      {"1,5", false, 0},
      {"--1", false, 0},
      {"1.5x", false, 0},
      {"0x10", false, 0},
      {"1e2147483648", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
  };
  CheckReals(cases);
}

// The exponent lies strictly between -4999 and 4999, whatever the
// mantissa; a value beyond the working range fails too.
TEST(ParseRealTest, ExponentLimits) {
  const RealCase cases[] = {
      {"0e4998", true, 0.0L},
      {"0e-4998", true, 0.0L},
      {"0.000e4998", true, 0.0L},
      {"0e4999", false, 0},
      {"0e-4999", false, 0},
      {"1e4999", false, 0},
      {"1e-4999", false, 0},
      {"1e5000", false, 0},
      {"1e4998", false, 0},  // beyond the largest extended value
      {"2e4932", false, 0},
      {"-2e4932", false, 0},
      {"1e-4998", true, 0.0L},  // underflow is not a failure
      // Mantissa 1 times a large power: the correctly rounded power itself.
      {"1e4931", true, 1e4931L},
      {"1e4932", true, 1e4932L},
  };
  CheckReals(cases);
}

// Each case has a value known independently: a mantissa that is exact,
// scaled by a power of ten that is exact (up to 10^27), so the one rounding
// is that of the quotient or product, which is the compiler's correctly
// rounded literal of the same text.
TEST(ParseRealTest, OneRoundingWhenMantissaAndPowerAreExact) {
  const RealCase cases[] = {
      {"0.1", true, 0.1L},
      {"0.3", true, 0.3L},
      {"-0.7", true, -0.7L},
      {"0.0123457", true, 0.0123457L},
      {"0.00390625", true, 0.00390625L},
      {"1e27", true, 1e27L},  // 10^27 = 5^27 * 2^27, 5^27 < 2^63: exact
      {"1e-27", true, 1e-27L},
      {"3e27", true, 3e27L},
      {"18446744073709551615", true, 18446744073709551615.0L},
      {"1844674407370955161.5", true, 1844674407370955161.5L},
      {"1e28", true, 1e28L},  // mantissa 1: the power alone, correctly rounded
  };
  CheckReals(cases);
}

// Where the mantissa outgrows 64 bits, or the power 10^27, the per-step
// roundings show: each expected value below is that of the exact model of
// the steps (round to 64 bits, half to even, after every "times 10", every
// "plus digit" and the final scaling) in number_oracle.py, which re-derives
// every row of this file's tables (CTest number_oracle_tables). In each case
// the correctly rounded value of the decimal text differs in the last bit,
// except for 1e-4900 and 1.1e4932.
TEST(ParseRealTest, RoundsAtEveryStep) {
  const RealCase cases[] = {
      {"1e-4900", true, 0xbbb4df56baf62972p-16341L},
      {"1.1e4932", true, 0xecb12aed7f5875e2p16320L},
      {"123456789012345678901234567", true, 0xcc3dfbe2b1e55058p23L},
      {"123456789012345678901234567e10", true, 0xedc4e57e669eb52cp56L},
      {"3.14159265358979323846", true, 0xc90fdaa22168c234p-62L},
      {"-3.14159265358979323846", true, -0xc90fdaa22168c234p-62L},
      {"1e-30", true, 0xa2425ff75e14fc31p-163L},  // 1 / (10^30 rounded)
  };
  CheckReals(cases);
  // The correctly rounded values, for contrast.
  EXPECT_NE(0xcc3dfbe2b1e55058p23L, 123456789012345678901234567.0L);
  EXPECT_NE(0xa2425ff75e14fc31p-163L, 1e-30L);
}

// Tokens of any length: fraction digits make the power of ten as large as
// they like, and the value is still the one the method gives, with no
// failure of the method itself (the sanitizer builds watch its buffers).
TEST(ParseRealTest, LongTokens) {
  // Each of these is below the smallest value of the working precision: 0.
  const std::string tokens[] = {
      std::string("1.") + std::string(300, '0') + "e-4998",    // 10^-5298 as the power
      std::string("0.") + std::string(4000, '0') + "5e-4998",  // 10^-8999
      std::string("0.") + std::string(8000, '0') + "5",        // beyond every useful power
      std::string("-0.") + std::string(100000, '0') + "1",
  };
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token.size());
    long double value = 12345;
    EXPECT_TRUE(ParseReal(token, value));
    EXPECT_EQ(value, 0.0L);
  }
  // A large power that still leaves a value: 10^4900 / 10^5898 is about
  // 10^-998, from a power past the old limit of 10^5100.
  long double value = 0;
  ASSERT_TRUE(ParseReal("1" + std::string(4000, '0') + "." + std::string(900, '0') + "e-4998", value));
  EXPECT_GT(value, 0.9e-998L);
  EXPECT_LT(value, 1.1e-998L);
  // A mantissa beyond the working range fails, however the power would
  // bring it back.
  EXPECT_FALSE(ParseReal("1" + std::string(5000, '0') + "e-4000", value));
}

}  // namespace
}  // namespace mirovant
