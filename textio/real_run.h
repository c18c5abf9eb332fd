// The Real arithmetic of mirovant's run: the store, division and square
// root of real.h that end the run with their run-time error on a failure.
//
// Errors end the run (RunError, run.h).
#pragma once

#include <source_location>

#include "core/real.h"

namespace mirovant {

// TryStore, TryDivide and TrySquareRoot (real.h), ending the run with the
// run-time error of a failure at where.
inline Real Store(long double value, std::source_location where = std::source_location::current());
long double Divide(long double dividend, long double divisor,
                   std::source_location where = std::source_location::current());
long double SquareRoot(long double value, std::source_location where = std::source_location::current());

// Ends the run with run-time error code at where.
[[noreturn]] void ArithmeticFailure(int code, std::source_location where);

// ---- Private part: Store is on every hot path, so it is inline ----

inline Real Store(long double value, std::source_location where) {
  Real stored;
  if (int code = TryStore(value, stored); code != 0) ArithmeticFailure(code, where);
  return stored;
}

}  // namespace mirovant
