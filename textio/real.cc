/*
 * Ends the run at the caller's location when a store, division or square root fails. Divide tests
 * for a zero divisor before dividing, because 1/0 gives an infinity and would be reported as
 * overflow, 205, instead of 200.
 */
#include "textio/real.h"

#include <cmath>

#include "textio/textio.h"

namespace mirovant {

void StoreFailure(long double value, std::source_location where) {
  RunError(std::isnan(value) ? kInvalidOperation : kFloatOverflow, where);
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
