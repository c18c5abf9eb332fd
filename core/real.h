// Real: the floating-point type of every statistic of the system.
//
// A Real has a sign and a 40-bit significand (a leading 1 and 39 fraction
// bits); its magnitudes run from 2^-128 to (2 - 2^-39) * 2^126, plus 0.
// Arithmetic between stores runs at the working precision, the x87 extended
// format (64-bit significand, 15-bit exponent, round to nearest even), which
// is exactly `long double` on x86-64. A value becomes a Real only through a
// store, which rounds it; every table cell and variable of type Real holds
// a value a store made. Division and square root go through TryDivide and
// TrySquareRoot, which report their failures, so no infinity or NaN ever
// reaches a table, a file or the console. The forms that end the run on a
// failure instead (Store, Divide, SquareRoot) are mirovant's run's, in
// textio/real_run.h.
//
// Errors: TryStore, TryDivide and TrySquareRoot return the run-time error
// number (0: done).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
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
  friend inline int TryStore(long double value, Real& stored);
  long double value_ = 0;
};

// Each gives 0 and its result, or the run-time error number of its failure
// (and leaves the result unchanged).
//
// TryStore rounds a working-precision value to a Real: its magnitude to 40
// significant bits, to nearest with ties away from zero. A rounded magnitude
// below 2^-128 is stored as 0; one of 2^127 or more fails with 205 (an
// infinity too); a NaN with 207.
// TryDivide: dividend / divisor at working precision. 0/0 fails with 207, a
// non-zero value over 0 with 200, a quotient beyond the working range with
// 205.
// TrySquareRoot: the square root at working precision; a negative argument
// fails with 207.
inline int TryStore(long double value, Real& stored);
int TryDivide(long double dividend, long double divisor, long double& quotient);
int TrySquareRoot(long double value, long double& root);

// Sets the working precision of the calling thread: extended significand,
// round to nearest, exceptions masked (the stores, divisions and square roots
// test for their failures). Every thread that computes Reals calls it first.
void SetWorkingPrecision();

// The working precision for the calling thread while the object lives; the
// thread's own settings come back when it goes (for the callers of a
// library, whose settings are theirs).
class WorkingPrecisionScope {
 public:
  WorkingPrecisionScope();
  ~WorkingPrecisionScope();
  WorkingPrecisionScope(const WorkingPrecisionScope&) = delete;
  WorkingPrecisionScope& operator=(const WorkingPrecisionScope&) = delete;

 private:
  unsigned short control_;
  int rounding_;
};

// ---- Private part: TryStore is on every hot path, so it is inline ----

namespace real_format {
// The extended format: a 64-bit significand with an explicit leading bit,
// then 15 exponent bits (bias 16383) under the sign bit.
inline constexpr int kExponentBias = 16383;
inline constexpr int kSpecialExponent = 0x7FFF;  // infinities and NaNs
inline constexpr int kDroppedBits = 64 - 40;     // a Real keeps 40 significant bits
inline constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDroppedBits - 1);
inline constexpr std::uint64_t kKept = ~((std::uint64_t{1} << kDroppedBits) - 1);
inline constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;
inline constexpr int kSmallestExponent = -128;  // magnitudes below 2^-128 are stored as 0
inline constexpr int kTooLargeExponent = 127;   // magnitudes from 2^127 do not fit
}  // namespace real_format

inline int TryStore(long double value, Real& stored) {
  using namespace real_format;
  static_assert(sizeof(long double) == 16);
  const auto* in = reinterpret_cast<const unsigned char*>(&value);
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, in, 8);
  std::memcpy(&sign_exponent, in + 8, 2);
  int biased = sign_exponent & 0x7FFF;

  if (biased == kSpecialExponent) return std::isnan(value) ? kInvalidOperation : kFloatOverflow;
  // Zeros and subnormals lie far below the smallest Real.
  if (biased == 0 || biased - kExponentBias < kSmallestExponent - 1) {
    stored = Real{};
    return 0;
  }

  // Round the magnitude to 40 bits, ties away from zero: add half of the
  // last kept unit, carry into the exponent when the significand overflows.
  significand += kHalf;
  if (significand < kHalf) {
    significand = kLeadingBit;
    ++biased;
  }
  significand &= kKept;
  int exponent = biased - kExponentBias;
  if (exponent >= kTooLargeExponent) return kFloatOverflow;
  if (exponent < kSmallestExponent) {
    stored = Real{};
    return 0;
  }

  // The bits go straight into the Real, two 8-byte words (the sign and
  // exponent, then padding, in the second): a copy through a buffer would
  // read back in one wide load what two narrow stores just wrote, which
  // stalls the processor.
  std::uint64_t high = (sign_exponent & 0x8000u) | static_cast<unsigned>(biased);
  auto* out = reinterpret_cast<unsigned char*>(&stored.value_);
  std::memcpy(out, &significand, 8);
  std::memcpy(out + 8, &high, 8);
  return 0;
}

}  // namespace mirovant
