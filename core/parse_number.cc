// The number syntax of ReadInteger and ReadReal.
//
// ReadReal accumulates every mantissa digit at the working precision (times
// 10, then plus the digit, each rounded) and then makes one multiplication
// or division by a power of ten. Powers up to 10^27 are exact in the working
// precision; a larger power is the correctly rounded value of 10^p, applied
// as its 64-bit significand and a binary exponent so that it stays usable
// past the largest finite extended value.
//
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/number_text.h"

namespace mirovant {

namespace {

constexpr int kExponentLimit = 4999;  // exponents lie strictly inside +-4999
// A finite mantissa is below 2^16384 < 10^4933, so divided by a power of ten
// beyond 10^9900 it lies under 10^-4967, below half the smallest value the
// working precision holds (about 3.6e-4951): it is 0. A token may be of any
// length, and its fraction digits make the power as large as they like.
constexpr int kLargestUsefulPower = 9900;

int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 10^p = significand * 2^binary, with the significand in [2^63, 2^64)
// rounded to nearest even. 10^p = 5^p * 2^p, and 5^p is formed exactly in
// 32-bit words.
void PowerOfTen(int p, long double& significand, int& binary) {
  constexpr int kWords = 719;  // 5^kLargestUsefulPower < 2^22988
  std::uint32_t word[kWords];
  int size = 1;
  word[0] = 1;
  for (int left = p; left > 0;) {
    std::uint32_t factor = 1;
    int step = left < 13 ? left : 13;
    for (int i = 0; i < step; ++i) factor *= 5;
    left -= step;
    std::uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      std::uint64_t product = std::uint64_t{word[i]} * factor + carry;
      word[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) word[size++] = static_cast<std::uint32_t>(carry);
  }

  // Bit length, then the top 64 bits, the rounding bit and the rest.
  int length = static_cast<int>(std::bit_width(word[size - 1])) + 32 * (size - 1);
  auto bit = [&](int i) { return (word[i / 32] >> (i % 32)) & 1u; };
  std::uint64_t top = 0;
  int low = length - 64;  // index of the lowest kept bit
  for (int i = length - 1; i >= 0 && i >= low; --i) top = (top << 1) | bit(i);
  if (low < 0) top <<= -low;
  bool round = low > 0 && bit(low - 1);
  bool sticky = false;
  for (int i = 0; round && !sticky && i < low - 1; ++i) sticky = bit(i) != 0;
  binary = p + low;
  if (round && (sticky || (top & 1))) {
    if (++top == 0) {  // carried out of 64 bits
      top = std::uint64_t{1} << 63;
      ++binary;
    }
  }
  significand = static_cast<long double>(top);
}

}  // namespace

bool ParseIntegerGeneral(std::string_view token, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  std::uint64_t magnitude = 0;
  if (i < token.size() && token[i] == '$') {
    if (++i == token.size()) return false;
    for (; i < token.size(); ++i) {
      int d = HexDigitValue(token[i]);
      if (d < 0) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(d);
      if (magnitude > 0xFFFFFFFFu) return false;
    }
  } else {
    if (i == token.size()) return false;
    for (; i < token.size(); ++i) {
      int d = DigitValue(token[i]);
      if (d < 0) return false;
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(d);
      if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
    }
  }
  // Hexadecimal values are 32-bit patterns: $FFFFFFFF is -1.
  auto pattern = static_cast<std::uint32_t>(magnitude);
  if (negative) pattern = 0u - pattern;
  value = static_cast<std::int32_t>(pattern);
  return true;
}

bool ParseRealGeneral(std::string_view token, long double& value) {
  value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';

  // The mantissa is accumulated per digit, times 10 then plus the digit,
  // each step rounded at the working precision. While it stays below 2^64
  // every step is exact, so it is gathered in an integer until then.
  std::uint64_t exact = 0;
  bool in_integer = true;
  long double mantissa = 0;
  bool any = false;  // a digit or the point follows the sign
  int fraction_digits = 0;
  auto accumulate = [&](int d) {
    if (in_integer && exact <= (UINT64_MAX - 9) / 10) {
      exact = exact * 10 + static_cast<std::uint64_t>(d);
      return;
    }
    if (in_integer) {
      mantissa = static_cast<long double>(exact);
      in_integer = false;
    }
    mantissa = mantissa * 10;
    mantissa = mantissa + d;
  };
  for (int d; i < token.size() && (d = DigitValue(token[i])) >= 0; ++i) {
    accumulate(d);
    any = true;
  }
  if (i < token.size() && token[i] == '.') {
    any = true;
    for (int d; ++i < token.size() && (d = DigitValue(token[i])) >= 0; ++fraction_digits) accumulate(d);
  }
  if (in_integer) mantissa = static_cast<long double>(exact);
  if (!any) return false;

  std::int32_t exponent = 0;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    if (!ParseIntegerGeneral(token.substr(i + 1), exponent)) return false;
    if (exponent <= -kExponentLimit || exponent >= kExponentLimit) return false;
  } else if (i != token.size()) {
    return false;
  }

  int p = exponent - fraction_digits;
  long double result = mantissa;
  if (mantissa != 0 && p != 0) {
    int magnitude = p < 0 ? -p : p;
    if (magnitude > kLargestUsefulPower) {
      // Only a division comes here: exponent < 4999 keeps p below that.
      result = 0;
    } else if (magnitude <= kLargestExactPower) {
      result = p > 0 ? mantissa * kExactPowersOfTen[magnitude] : mantissa / kExactPowersOfTen[magnitude];
    } else {
      long double significand;
      int binary;
      PowerOfTen(magnitude, significand, binary);
      result = p > 0 ? std::ldexp(mantissa * significand, binary) : std::ldexp(mantissa / significand, -binary);
    }
  }
  if (std::isinf(result)) return false;  // beyond the working range
  value = negative ? -result : result;
  return true;
}

template <typename Value>
bool ParsePlain(std::string_view token, Value& value,
                const unsigned char* (*scan)(const unsigned char*, const unsigned char*, Value&)) {
  if (token.empty()) return false;
  const auto* begin = reinterpret_cast<const unsigned char*>(token.data());
  const unsigned char* end = begin + token.size();
  Value read;
  if (scan(begin, end, read) != end) return false;
  value = read;
  return true;
}

bool ParsePlainInteger(std::string_view token, std::int32_t& value) {
  return ParsePlain(token, value, ScanPlainInteger);
}

bool ParsePlainReal(std::string_view token, long double& value) {
  ExtendedBits bits;
  if (!ParsePlain(token, bits, ScanPlainReal)) return false;
  value = FromBits(bits);
  return true;
}

bool ParseInteger(std::string_view token, std::int32_t& value) {
  return ParsePlainInteger(token, value) || ParseIntegerGeneral(token, value);
}

bool ParseReal(std::string_view token, long double& value) {
  return ParsePlainReal(token, value) || ParseRealGeneral(token, value);
}

}  // namespace mirovant
