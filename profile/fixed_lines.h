// The clip and histogram lines of a profile file, 1124 of its 1144 lines,
// read at once when they have the columns WriteProfile gives them.
//
// The reader takes a clip line as two integers and a histogram line as two
// integers, two reals and the rest of the line, by the token rules of the
// text streams. The writer puts every field in fixed columns:
//   clip line       "%3d%4d" and CR LF, 9 bytes, e.g. " 97  29"
//   histogram line  "%3d%4d%10.7f%10.7f%2c%2c" and CR LF, 33 bytes,
//                   e.g. " 97  32 0.5000000 0.5000000 a  "
// When the read position stands at such a line and all of it lies in the
// read buffer, each token lies where the columns put it and ends at a blank
// or at the CR, the two characters are neither a line end nor a byte 26,
// and so the values and the position after the reads follow from the
// columns alone. Any other bytes (another width, a tab, a sign, an
// exponent, a line end elsewhere, a line that runs past the buffer) go the
// token way from the same position.
//
// Errors: as the source read from reports them (a text stream ends the
// run, the text cursor keeps the first); the shortcuts add none.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "core/number_text.h"
#include "core/real.h"

namespace mirovant {

inline constexpr int kHistogramLineLength = 33;

namespace fixed_lines {

inline bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; }
// A right-aligned field's column that holds a digit or a leading blank.
inline bool IsDigitOrBlank(unsigned char c) { return c == ' ' || IsDigit(c); }
// The digit of such a column, 0 for the blank.
inline int ColumnDigit(unsigned char c) { return c & 0x0F; }

inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Each of the eight bytes is a digit: its high half is 3, and so is that of
// the byte plus 6. A carry out of a byte happens only from a byte that
// fails the first test already.
inline bool EightDigits(std::uint64_t word) {
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  return ((word & kHigh) | (((word + 0x0606060606060606u) & kHigh) >> 4)) == 0x3333333333333333u;
}

// The value of eight digits, the first in the lowest byte: pairs, then
// fours, then the whole, each step one multiplication.
inline std::uint64_t EightDigitValue(std::uint64_t word) {
  word = ((word & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
  word = ((word & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
  return ((word & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
}

// The column "d.ddddddd" at p: its eight digits, in order, in one word (the
// point's place taken by the first digit), or false when it has another
// shape. As a token its value is that mantissa with seven fraction digits.
inline bool ColumnMantissa(const unsigned char* p, std::uint64_t& digits) {
  digits = (Load8(p + 1) & ~std::uint64_t{0xFF}) | p[0];
  return p[1] == '.' && EightDigits(digits);
}

}  // namespace fixed_lines

// Tells whether the 8 bytes at line are a clip line's two fields followed
// by its CR ("%3d%4d", the slot at most two digits), and gives the two
// numbers as ReadInteger gives them.
inline bool ScanClipLine(const unsigned char* line, std::int32_t& code, std::int32_t& slot) {
  using namespace fixed_lines;
  std::uint64_t word = Load8(line);
  bool fixed = (word & 0xFF0000FFFF000000u) == 0x0D00002020000000u;  // blanks at 3 and 4, CR at 7
  bool digits = EightDigits((word & 0x00FF000000FFFF00u) | 0x3000303030000030u);  // at 1, 2 and 6
  if (!(fixed && digits && IsDigitOrBlank(line[0]) && IsDigitOrBlank(line[5]))) return false;
  code = ColumnDigit(line[0]) * 100 + ColumnDigit(line[1]) * 10 + ColumnDigit(line[2]);
  slot = ColumnDigit(line[5]) * 10 + ColumnDigit(line[6]);
  return true;
}

// Tells whether the kHistogramLineLength bytes at line are a histogram line
// of the written layout and gives its reals: Hist1, unless hist1 is null,
// and Hist2. The codes may have digits in place of leading blanks (they are
// read as tokens and discarded), the character columns any bytes from 32 up.
inline bool ScanHistogramLine(const unsigned char* line, ExtendedBits* hist1, ExtendedBits& hist2) {
  using namespace fixed_lines;
  std::uint64_t codes = Load8(line);        // columns 0..7, blanks at 3 and 7
  std::uint64_t middle = Load8(line + 16);  // columns 16..23, blank at 17, point at 19
  std::uint64_t last = Load8(line + 24);    // columns 24..31, blank at 27, CR at 31
  bool fixed = (codes & 0xFF000000FF000000u) == 0x2000000020000000u &&
               (middle & 0x00000000FF00FF00u) == 0x000000002E002000u &&
               (last & 0xFF000000FF000000u) == 0x0D00000020000000u && line[32] == 10;
  // Digits at 1, 2, 5 and 6 (the other columns made '0' for the test).
  bool code_digits = EightDigits((codes & 0x00FFFF0000FFFF00u) | 0x3000003030000030u) &&
                     IsDigitOrBlank(line[0]) && IsDigitOrBlank(line[4]);
  // Columns 28..30 from 32 up: each has one of its top three bits set.
  std::uint64_t top_bits = (last >> 37) & 0x070707u;
  bool characters = ((top_bits + 0x070707u) & 0x080808u) == 0x080808u;
  std::uint64_t first;
  std::uint64_t second;
  if (!(fixed && code_digits && characters && ColumnMantissa(line + 8, first) && ColumnMantissa(line + 18, second)))
    return false;
  if (hist1 != nullptr) *hist1 = PlainRealBits(false, EightDigitValue(first), 7);
  hist2 = PlainRealBits(false, EightDigitValue(second), 7);
  return true;
}

// A clip line's code and slot by the token rules.
template <class Source>
[[gnu::noinline]] void ReadClipLineByTokens(Source& file, std::int32_t& code, std::int32_t& slot) {
  code = file.ReadInteger();
  slot = file.ReadInteger();
}

// The same two reads, taken at once when the read position stands at the
// clip line (the first one) or at the CR LF that ends the line before it,
// and the buffer holds the line up to its CR: the same values, the same
// position after them (the CR).
template <class Source>
void ReadClipLine(Source& file, std::int32_t& code, std::int32_t& slot) {
  std::span<const unsigned char> bytes = file.BufferedBytes();
  int start = bytes.size() >= 2 && bytes[0] == 13 && bytes[1] == 10 ? 2 : 0;
  if (bytes.size() >= static_cast<std::size_t>(start) + 8 && ScanClipLine(bytes.data() + start, code, slot)) {
    file.PassBuffered(start + 7);
    return;
  }
  ReadClipLineByTokens(file, code, slot);
}

// One histogram line by the token rules: the two codes, Hist1, Hist2 (each
// stored as it is read), the rest of the line. Gives 0 or the store's
// run-time error; a failed read is the source's own.
template <class Source>
[[gnu::noinline]] int ReadHistogramLineByTokens(Source& file, Real& hist1, Real& hist2) {
  file.ReadInteger();
  file.ReadInteger();
  if (int code = TryStore(file.ReadReal(), hist1); code != 0) return code;
  if (int code = TryStore(file.ReadReal(), hist2); code != 0) return code;
  file.SkipLine();
  return 0;
}

// The same line, taken at once when the buffer holds it whole in the
// written layout: the same values, the same position after it. Only the
// last line of a block of 30 gives the Hist1 that stays, so a line taken at
// once leaves hist1 as it is unless keep_hist1 is set; its field is still
// checked. (Such a line's values lie below 10, so their stores cannot fail.)
template <class Source>
int ReadHistogramLine(Source& file, Real& hist1, Real& hist2, bool keep_hist1) {
  std::span<const unsigned char> bytes = file.BufferedBytes();
  ExtendedBits first;
  ExtendedBits second;
  if (bytes.size() >= kHistogramLineLength && ScanHistogramLine(bytes.data(), keep_hist1 ? &first : nullptr, second)) {
    file.PassBuffered(kHistogramLineLength);
    if (keep_hist1) {
      if (int code = TryStore(FromBits(first), hist1); code != 0) return code;
    }
    return TryStore(FromBits(second), hist2);
  }
  return ReadHistogramLineByTokens(file, hist1, hist2);
}

}  // namespace mirovant
