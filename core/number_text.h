// Conversions between numbers and their text, as the text streams write and
// read them.
//
// Errors are values: a parse gives false for a token that is not a number
// of its kind; formatting has no failure.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mirovant {

// Longest text FormatReal makes: sign, 36 integer digits, point, 18 decimals.
inline constexpr int kRealTextCapacity = 64;

// The text of WriteReal without its field padding; returns its length.
int FormatReal(long double value, int decimals, char* text);
// Decimal text of value; returns its length (at most 11).
int FormatInteger(std::int32_t value, char* text);

// Token syntax of ReadInteger and ReadReal; false on a token that is not a
// number of that syntax.
bool ParseInteger(std::string_view token, std::int32_t& value);
bool ParseReal(std::string_view token, long double& value);

// ---- Private part: the two ways of writing a real ----

// FormatReal takes a shortcut for the magnitudes below 2^26 and the
// decimals up to 8 that the system writes, wherever it can show that the
// general method's two roundings give what one exact product gives; the
// general method does the rest. The shortcut gives 0, writing nothing that
// counts, where it does not apply.
int FormatRealGeneral(long double value, int decimals, char* text);
int FormatRealShortcut(long double value, int decimals, char* text);

// ---- Private part: the two ways of reading a number ----

// ParseInteger and ParseReal take a shortcut for plain tokens and the
// general method for every other one. Plain is an optional sign and 1 to 9
// digits for an integer; an optional sign and at most 19 digits with at most
// one point among them (a digit or the point present) for a real. For such a
// token the general method's steps are all exact but its one division by a
// power of ten, so the shortcut takes just those steps: the very same value.
bool ParseIntegerGeneral(std::string_view token, std::int32_t& value);
bool ParseRealGeneral(std::string_view token, long double& value);
// The shortcut alone: false, with value unchanged, for a token that is not
// plain.
bool ParsePlainInteger(std::string_view token, std::int32_t& value);
bool ParsePlainReal(std::string_view token, long double& value);

inline constexpr int kPlainIntegerDigits = 9;   // below 10^9: inside 32 bits
inline constexpr int kPlainRealDigits = 19;     // below 10^19 < 2^64: exact
inline constexpr int kLargestExactPower = 27;   // 10^27 = 5^27 * 2^27, 5^27 < 2^64
inline constexpr long double kExactPowersOfTen[kLargestExactPower + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
static_assert(kPlainRealDigits <= kLargestExactPower);

// The shortcut on the bytes from p, stopping at end or at the first byte
// that cannot continue a plain number. Gives where it stopped and sets
// value; gives nullptr, value unchanged, when what it read is not plain (no
// digit, too many digits). The caller decides whether the number ends
// where the scan stopped.
inline const unsigned char* ScanPlainInteger(const unsigned char* p, const unsigned char* end, std::int32_t& value) {
  bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const unsigned char* first = p;
  std::uint32_t magnitude = 0;
  for (unsigned d; p != end && (d = static_cast<unsigned>(*p) - '0') <= 9; ++p) {
    if (p - first == kPlainIntegerDigits) return nullptr;
    magnitude = magnitude * 10 + d;
  }
  if (p == first) return nullptr;
  value = negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
  return p;
}

// The value of a plain real: the mantissa (below 10^19) divided by 10^f
// for its f fraction digits, rounded once to the working precision, as the
// general method's division rounds it. The division is done in integers,
// exactly, so that the value's bits come straight from integer registers:
// m / 10^f = m / 5^f * 2^-f, and with the mantissa normalised to
// M = m * 2^L in [2^63, 2^64) and k the bit length of 5^f,
// q = floor(M * 2^(k-1) / 5^f) lies in [2^62, 2^64). A reciprocal
// R = floor(2^(63+k) / 5^f), below 2^64, gives q or q - 1 as the high word of
// M * R (the product falls short of the exact quotient by less than
// M / 2^64 < 1), and the remainder tells which. One more bit, when q is
// below 2^63, and the rounding come from the remainder too: since 5^f is
// odd the quotient is never exactly halfway between two 64-bit values.
struct FractionDivisor {
  std::uint64_t power;       // 5^f
  std::uint64_t reciprocal;  // floor(2^(63 + k) / 5^f)
  int shift;                 // k - 1
};

inline constexpr int BitLength(std::uint64_t x) { return x == 0 ? 0 : 64 - std::countl_zero(x); }

inline constexpr FractionDivisor MakeFractionDivisor(int f) {
  std::uint64_t power = 1;
  for (int i = 0; i < f; ++i) power *= 5;
  int k = BitLength(power);
  // floor(2^(63 + k) / power) by long division, one bit at a time.
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  for (int bit = 63 + k; bit >= 0; --bit) {
    remainder = remainder * 2 + (bit == 63 + k ? 1 : 0);
    quotient = quotient * 2 + (remainder >= power ? 1 : 0);
    if (remainder >= power) remainder -= power;
  }
  return {power, quotient, k - 1};
}

inline constexpr auto kFractionDivisors = [] {
  struct Table {
    FractionDivisor entry[kPlainRealDigits + 1];
  } table{};
  for (int f = 1; f <= kPlainRealDigits; ++f) table.entry[f] = MakeFractionDivisor(f);
  return table;
}();

// The bytes of an extended value as two words: the significand, then the
// sign and exponent (and six bytes of padding, zero).
struct ExtendedBits {
  std::uint64_t significand;
  std::uint64_t sign_exponent;
};

inline long double FromBits(const ExtendedBits& bits) {
  static_assert(sizeof(long double) == sizeof(ExtendedBits));
  long double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline ExtendedBits PlainRealBits(bool negative, std::uint64_t mantissa, int fraction_digits) {
  constexpr int kBias = 16383;
  std::uint64_t significand = 0;
  int exponent = 0;  // of the significand's leading bit
  if (mantissa != 0) {
    int lead = std::countl_zero(mantissa);
    std::uint64_t normal = mantissa << lead;
    if (fraction_digits == 0) {
      significand = normal;
      exponent = 63 - lead;
    } else {
      const FractionDivisor& d = kFractionDivisors.entry[fraction_digits];
      __extension__ using Wide = unsigned __int128;
      auto q = static_cast<std::uint64_t>((static_cast<Wide>(normal) * d.reciprocal) >> 64);
      // Exact in 64 bits: the true remainder is below 2 * 5^f.
      std::uint64_t r = (normal << d.shift) - q * d.power;
      if (r >= d.power) {
        ++q;
        r -= d.power;
      }
      // m / 10^f = q * 2^-(shift + lead + f), and q has its leading bit at 63.
      exponent = 63 - d.shift - lead - fraction_digits;
      if (q < (std::uint64_t{1} << 63)) {
        std::uint64_t bit = 2 * r >= d.power ? 1 : 0;
        q = 2 * q + bit;
        r = 2 * r - bit * d.power;
        --exponent;
      }
      if (2 * r > d.power && ++q == 0) {
        q = std::uint64_t{1} << 63;
        ++exponent;
      }
      significand = q;
    }
  }
  std::uint64_t high = (negative ? 0x8000u : 0u) | (mantissa != 0 ? static_cast<unsigned>(exponent + kBias) : 0u);
  return {significand, high};
}

inline const unsigned char* ScanPlainReal(const unsigned char* p, const unsigned char* end, ExtendedBits& value) {
  bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const unsigned char* point = nullptr;
  int digits = 0;
  std::uint64_t mantissa = 0;
  for (; p != end; ++p) {
    auto d = static_cast<unsigned>(*p) - '0';
    if (d <= 9) {
      if (++digits > kPlainRealDigits) return nullptr;
      mantissa = mantissa * 10 + d;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      break;
    }
  }
  if (digits == 0 && point == nullptr) return nullptr;
  value = PlainRealBits(negative, mantissa, point == nullptr ? 0 : static_cast<int>(p - point - 1));
  return p;
}

}  // namespace mirovant
