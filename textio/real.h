// Real: the floating-point type of every statistic of the system.
//
// A Real has a sign and a 40-bit significand (a leading 1 and 39 fraction
// bits); its magnitudes run from 2^-128 to (2 - 2^-39) * 2^126, plus 0.
// Arithmetic between stores runs at the working precision, the x87 extended
// format (64-bit significand, 15-bit exponent, round to nearest even), which
// is exactly `long double` on x86-64. A value becomes a Real only through
// Store, which rounds it; every table cell and variable of type Real holds
// a value Store made. Division and square root go through Divide and
// SquareRoot, which raise the run-time errors of their failures, so no
// infinity or NaN ever reaches a table, a file or the console.
#pragma once

#include <cfloat>
#include <source_location>

namespace mirovant {

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "the working precision must be the x87 extended format");

// Run-time error numbers of arithmetic failures.
inline constexpr int kDivisionByZero = 200;
inline constexpr int kFloatOverflow = 205;
inline constexpr int kInvalidOperation = 207;

class Real {
 public:
  constexpr Real() = default;
  constexpr operator long double() const { return value_; }  // NOLINT: read freely

 private:
  friend Real Store(long double value, std::source_location where);
  long double value_ = 0;
};

// Rounds a working-precision value to a Real: its magnitude to 40 significant
// bits, to nearest with ties away from zero. A rounded magnitude below
// 2^-128 is stored as 0; one of 2^127 or more raises error 205 (an infinity
// too); a NaN raises 207.
Real Store(long double value, std::source_location where = std::source_location::current());

// dividend / divisor at working precision. 0/0 raises 207, a non-zero value
// over 0 raises 200, a quotient beyond the working range raises 205.
long double Divide(long double dividend, long double divisor,
                   std::source_location where = std::source_location::current());

// Square root at working precision; a negative argument raises 207.
long double SquareRoot(long double value,
                       std::source_location where = std::source_location::current());

}  // namespace mirovant
