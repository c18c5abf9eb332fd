#include "textio/real.h"

#include <cmath>

#include "textio/textio.h"

namespace mirovant {

namespace {
constexpr int kSignificandBits = 40;
constexpr long double kSmallest = 0x1p-128L;  // smallest magnitude of a Real
constexpr long double kTooLarge = 0x1p127L;   // first magnitude that does not fit
}  // namespace

Real Store(long double value, std::source_location where) {
  if (std::isnan(value)) RunError(kInvalidOperation, where);
  if (std::isinf(value)) RunError(kFloatOverflow, where);
  Real stored;
  if (value == 0) return stored;

  // Scale the magnitude to [2^39, 2^40): its integer part is the kept
  // significand and the rest decides the rounding. Both steps are exact.
  int exponent;
  long double fraction = std::frexp(std::fabs(value), &exponent);
  long double scaled = std::ldexp(fraction, kSignificandBits);
  long double kept = std::floor(scaled);
  if (scaled - kept >= 0.5L) kept += 1;  // ties away from zero
  long double magnitude = std::ldexp(kept, exponent - kSignificandBits);

  if (magnitude >= kTooLarge) RunError(kFloatOverflow, where);
  if (magnitude < kSmallest) return stored;
  stored.value_ = value < 0 ? -magnitude : magnitude;
  return stored;
}

long double Divide(long double dividend, long double divisor, std::source_location where) {
  if (divisor == 0) RunError(dividend == 0 || std::isnan(dividend) ? kInvalidOperation : kDivisionByZero, where);
  long double quotient = dividend / divisor;
  if (std::isinf(quotient)) RunError(kFloatOverflow, where);
  return quotient;
}

long double SquareRoot(long double value, std::source_location where) {
  if (value < 0 || std::isnan(value)) RunError(kInvalidOperation, where);
  return std::sqrt(value);
}

}  // namespace mirovant
