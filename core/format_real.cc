// The decimal text of a working-precision value, as WriteReal writes it.
//
// Step 1 takes the first 18 significant digits of the value's exact binary
// expansion, rounded to nearest with ties to even. Step 2 rounds them to the
// requested decimals by the first dropped digit alone, so an exact half goes
// away from zero. Step 3 lays out sign, integer part and decimals. Step 4
// replaces the fixed form by the scientific form at 10^36 and above.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/number_text.h"

namespace mirovant {

namespace {

constexpr int kDigits = 18;         // significant digits formed in step 1
constexpr int kMaxDecimals = 18;
constexpr int kScientificFrom = 36;  // decimal exponent of the scientific form

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb
constexpr std::uint32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};

// An exact non-negative integer in base 10^9, least significant limb first.
// Large enough for the exact expansion of any extended value: the smallest
// subnormal, 2^-16445, has 11,495 significant digits.
struct Decimal {
  static constexpr int kCapacity = 1320;
  std::uint32_t limb[kCapacity];
  int size = 0;

  void Set(std::uint64_t value) {
    size = 0;
    do {
      limb[size++] = static_cast<std::uint32_t>(value % kLimbBase);
      value /= kLimbBase;
    } while (value != 0);
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      std::uint64_t product = std::uint64_t{limb[i]} * factor + carry;
      limb[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limb[size++] = static_cast<std::uint32_t>(carry % kLimbBase);
      carry /= kLimbBase;
    }
  }

  void MultiplyByPowerOfTwo(int exponent) {
    for (; exponent >= 31; exponent -= 31) Multiply(std::uint32_t{1} << 31);
    if (exponent > 0) Multiply(std::uint32_t{1} << exponent);
  }

  void MultiplyByPowerOfFive(int exponent) {
    for (; exponent >= 13; exponent -= 13) Multiply(1220703125);  // 5^13
    std::uint32_t rest = 1;
    while (exponent-- > 0) rest *= 5;
    Multiply(rest);
  }

  int DigitCount() const {
    int top = 1;
    while (top < 9 && limb[size - 1] >= kPowersOfTen[top]) ++top;
    return top + 9 * (size - 1);
  }

  // The digit at place p, counted from the units digit (p = 0) upward.
  int DigitAtPlace(int p) const { return static_cast<int>(limb[p / 9] / kPowersOfTen[p % 9] % 10); }

  // True when some digit below place p is not zero.
  bool AnyBelowPlace(int p) const {
    if (limb[p / 9] % kPowersOfTen[p % 9] != 0) return true;
    for (int i = p / 9 - 1; i >= 0; --i)
      if (limb[i] != 0) return true;
    return false;
  }
};

// Step 1: the first 18 significant digits of a positive finite magnitude,
// as characters, and the decimal exponent of the first of them.
void SignificantDigits(long double magnitude, char digits[kDigits], int& exponent) {
  // magnitude = significand * 2^binary, with a 64-bit integer significand.
  int binary;
  long double fraction = std::frexp(magnitude, &binary);
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  binary -= 64;

  // The exact value is N * 10^scale for an integer N.
  Decimal n;  // 5 KB of limbs, on the caller's stack: any thread may format
  n.Set(significand);
  int scale = 0;
  if (binary >= 0) {
    n.MultiplyByPowerOfTwo(binary);
  } else {
    n.MultiplyByPowerOfFive(-binary);  // 2^-k = 5^k * 10^-k
    scale = binary;
  }

  int count = n.DigitCount();
  exponent = count - 1 + scale;
  for (int i = 0; i < kDigits; ++i)
    digits[i] = static_cast<char>('0' + (i < count ? n.DigitAtPlace(count - 1 - i) : 0));
  if (count <= kDigits) return;

  // Round to nearest, ties to even, on the exact digits beyond the 18th.
  int first = n.DigitAtPlace(count - 1 - kDigits);
  bool up = first > 5 ||
            (first == 5 && (n.AnyBelowPlace(count - 1 - kDigits) || (digits[kDigits - 1] - '0') % 2 != 0));
  if (!up) return;
  int i = kDigits - 1;
  while (i >= 0 && digits[i] == '9') digits[i--] = '0';
  if (i >= 0) {
    ++digits[i];
  } else {  // carried into a 19th digit
    digits[0] = '1';
    ++exponent;
  }
}

int PutExponent(char* text, int exponent) {
  int n = 0;
  text[n++] = 'E';
  text[n++] = exponent < 0 ? '-' : '+';
  int magnitude = exponent < 0 ? -exponent : exponent;
  for (int divisor = 1000; divisor >= 1; divisor /= 10) text[n++] = static_cast<char>('0' + magnitude / divisor % 10);
  return n;
}

}  // namespace

int FormatRealGeneral(long double value, int decimals, char* text) {
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (decimals < 0) decimals = 0;
  bool negative = value < 0;

  // Step 1. A zero has no significant digits; exponent -1 lays it out as 0.
  char digits[kDigits];
  int exponent = -1;
  int kept = 0;
  if (value != 0) {
    SignificantDigits(std::fabs(value), digits, exponent);

    // Step 4: the scientific form, with all 18 digits.
    if (exponent >= kScientificFrom) {
      int n = 0;
      text[n++] = negative ? '-' : ' ';
      text[n++] = digits[0];
      text[n++] = '.';
      std::memcpy(text + n, digits + 1, kDigits - 1);
      n += kDigits - 1;
      return n + PutExponent(text + n, exponent);
    }

    // Step 2: keep decimals + exponent + 1 digits, rounded by the first
    // dropped digit alone.
    int k = decimals + exponent + 1;
    if (k >= kDigits) {
      kept = kDigits;
    } else if (k >= 0) {
      kept = k;
      if (digits[k] >= '5') {
        int i = k - 1;
        while (i >= 0 && digits[i] == '9') --i;
        if (i >= 0) {
          ++digits[i];
          kept = i + 1;  // the nines after it became zeros
        } else {         // all nines, or nothing kept
          digits[0] = '1';
          kept = 1;
          ++exponent;
        }
      }
    }
  }

  // Step 3: the digit of integer place p (p = exponent for the first) and
  // of decimal place j (p = exponent + j) is kept digit number p, or 0.
  auto digit_at = [&](int index) { return index >= 0 && index < kept ? digits[index] : '0'; };
  int n = 0;
  if (negative) text[n++] = '-';
  if (exponent < 0) {
    text[n++] = '0';
  } else {
    for (int i = 0; i <= exponent; ++i) text[n++] = digit_at(i);
  }
  if (decimals > 0) {
    text[n++] = '.';
    for (int j = 1; j <= decimals; ++j) text[n++] = digit_at(exponent + j);
  }
  return n;
}

// The shortcut for the values the system writes: zero, or a normal
// magnitude v from 2^-64 to below 2^26 (so E <= 7), at most 8 decimals.
// Take v * 10^(d+1) = q + f exactly, q an integer and 0 <= f < 1, in 128
// bits: the significand times 10^(d+1) is below 2^94, and v has at most 127
// fraction bits. The digits of q are those of v down to the (d+1)-th
// decimal, the one step 2 drops. Step 1 changes one of them only if its
// rounding at the 18th significant digit carries up to that decimal, which
// needs the m = 16 - d - E digits between them all to be 9, so that
// f >= 1 - 10^-m. With f below that (m taken for the largest E that v's
// binary exponent allows, which makes m smaller and the test stricter),
// the rounded 18 digits agree with q where step 2 looks, and the text is
// q / 10, rounded up when q's last digit is 5 or more.
int FormatRealShortcut(long double value, int decimals, char* text) {
  constexpr int kMaxShortcutDecimals = 8;
  if (decimals > kMaxShortcutDecimals) return 0;
  if (decimals < 0) decimals = 0;
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  int biased = sign_exponent & 0x7FFF;
  bool negative = (sign_exponent & 0x8000) != 0;
  std::uint64_t kept = 0;
  if (biased == 0 && significand == 0) {
    negative = false;  // -0 is not below 0: no sign
  } else {
    int fraction_bits = 16383 + 63 - biased;  // v = significand * 2^-fraction_bits
    if (biased == 0 || significand >> 63 == 0 || fraction_bits < 38 || fraction_bits > 127) return 0;
    __extension__ using Wide = unsigned __int128;
    Wide scaled = static_cast<Wide>(significand) * kPowersOfTen[decimals + 1];
    Wide one = static_cast<Wide>(1) << fraction_bits;
    int largest_exponent = fraction_bits > 63 ? -1 : 7;  // v below 1, or below 2^26
    int between = kDigits - 2 - decimals - largest_exponent;  // m, from 1 to 17
    std::uint64_t power = 1;
    for (int i = 0; i < between; ++i) power *= 10;
    // f < 1 - 10^-m, as integers; 10^m never divides 2^fraction_bits.
    if ((scaled & (one - 1)) >= one - one / power) return 0;
    auto q = static_cast<std::uint64_t>(scaled >> fraction_bits);  // below 2^26 * 10^9
    kept = q / 10 + (q % 10 >= 5 ? 1 : 0);
  }

  int n = 0;
  if (negative) text[n++] = '-';
  std::uint64_t integer = kept / kPowersOfTen[decimals];
  std::uint64_t fraction = kept % kPowersOfTen[decimals];
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + integer % 10);
    integer /= 10;
  } while (integer != 0);
  while (count > 0) text[n++] = reversed[--count];
  if (decimals > 0) {
    text[n++] = '.';
    for (int j = decimals - 1; j >= 0; --j) {
      text[n + j] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    n += decimals;
  }
  return n;
}

int FormatReal(long double value, int decimals, char* text) {
  if (int length = FormatRealShortcut(value, decimals, text); length > 0) return length;
  return FormatRealGeneral(value, decimals, text);
}

int FormatInteger(std::int32_t value, char* text) {
  char reversed[10];
  int count = 0;
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int n = 0;
  if (value < 0) text[n++] = '-';
  while (count > 0) text[n++] = reversed[--count];
  return n;
}

}  // namespace mirovant
