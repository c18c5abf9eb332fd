// The arithmetic that ends the run on a failure, for the program whose run
// it is; the library takes the Try forms instead.
#include "textio/real_run.h"

#include "textio/run.h"

namespace mirovant {

void ArithmeticFailure(int code, std::source_location where) { RunError(code, where); }

long double Divide(long double dividend, long double divisor, std::source_location where) {
  long double quotient = 0;
  if (int code = TryDivide(dividend, divisor, quotient); code != 0) ArithmeticFailure(code, where);
  return quotient;
}

long double SquareRoot(long double value, std::source_location where) {
  long double root = 0;
  if (int code = TrySquareRoot(value, root); code != 0) ArithmeticFailure(code, where);
  return root;
}

}  // namespace mirovant
