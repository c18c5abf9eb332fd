#include "ngram/fixed_math.h"

namespace mirovant::ngram {

namespace {

// ln 2 and 1 / ln 2 to the working precision's 64 bits.
constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
constexpr long double kLog2E = 1.442695040888963407359924681001892137L;

// ln(m) for m in [1, 2): 2 atanh(z) with z = (m - 1) / (m + 1) below 1/3,
// whose series z + z^3/3 + z^5/5 + ... is summed until a term no longer
// changes the sum.
long double LogOfMantissa(long double m) {
  long double z = (m - 1) / (m + 1);
  long double z2 = z * z;
  long double power = z;
  long double sum = 0;
  for (int k = 1; k < 200; k += 2) {
    long double next = sum + power / k;
    if (next == sum) break;
    sum = next;
    power *= z2;
  }
  return 2 * sum;
}

// log2(x) for x > 0: the power of two taken out exactly, then the series.
long double Log2(long double x) {
  int exponent = 0;
  while (x >= 2) {
    x /= 2;  // exact
    ++exponent;
  }
  while (x < 1) {
    x *= 2;  // exact
    --exponent;
  }
  return exponent + LogOfMantissa(x) * kLog2E;
}

}  // namespace

long double Log2Ratio(std::uint64_t numerator, std::uint64_t denominator) {
  // Each integer is exact in 64 bits; the quotient is rounded once.
  return Log2(static_cast<long double>(numerator) / static_cast<long double>(denominator));
}

long double Exp2Negative(std::uint64_t numerator, std::uint64_t denominator) {
  std::uint64_t whole = numerator / denominator;
  if (whole >= 200) return 0;
  // 2^-f = e^(-f ln 2) for f in [0, 1): the Taylor series converges fast
  // and alternates, so it is summed until a term no longer counts.
  long double y = -static_cast<long double>(numerator % denominator) / static_cast<long double>(denominator) * kLn2;
  long double term = 1;
  long double sum = 1;
  for (int k = 1; k < 60; ++k) {
    term = term * y / k;
    long double next = sum + term;
    if (next == sum) break;
    sum = next;
  }
  for (std::uint64_t i = 0; i < whole; ++i) sum /= 2;  // exact
  return sum;
}

}  // namespace mirovant::ngram
