// The decimal text of WriteReal: significant digits, rounding to the
// requested decimals, layout, and the scientific form.
//
// Every expected text is re-derived by the exact model of the four steps in
// number_oracle.py (CTest number_oracle_tables), which reads the rows of
// this file: keep each row of the form {label, value, width, decimals,
// blanks, text}. Values whose expansion matters to the digit are written as
// exact binary constants (hex literals or sums of powers of two).
#include <cfloat>
#include <string>

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "support/program.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

struct RealCase {
  const char* label;
  long double value;
  int width;
  int decimals;
  int blanks;        // field padding before the text
  const char* text;  // FormatReal's text
};

// The field as WriteReal puts it into a real file.
std::string WrittenField(long double value, int width, int decimals) {
  test::ScratchDir dir;
  TextStream stream;
  CreateForWriting(stream, dir.File("field.txt"));
  WriteReal(stream, value, width, decimals);
  Close(stream);
  return dir.Read("field.txt");
}

void CheckCases(const RealCase* begin, const RealCase* end) {
  for (const RealCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->label);
    char text[kRealTextCapacity];
    int length = FormatReal(c->value, c->decimals, text);
    ASSERT_GE(length, 0);
    ASSERT_LE(length, kRealTextCapacity);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), c->text);
    std::string field = std::string(static_cast<std::size_t>(c->blanks), ' ') + c->text;
    EXPECT_EQ(WrittenField(c->value, c->width, c->decimals), field);
  }
}

template <std::size_t N>
void CheckCases(const RealCase (&cases)[N]) {
  CheckCases(cases, cases + N);
}

// The examples of the profile and report fields.
TEST(WriteRealTest, FieldsOfTheSystem) {
  const RealCase cases[] = {
      {"0", 0.0L, 7, 5, 0, "0.00000"},
      {"0.5", 0.5L, 7, 5, 0, "0.50000"},
      {"1", 1.0L, 7, 5, 0, "1.00000"},
      {"0.999996", 0.999996L, 7, 5, 0, "1.00000"},
      {"-0.000001", -0.000001L, 7, 5, 0, "-0.00000"},
      {"1/256", 1.0L / 256, 10, 7, 1, "0.0039063"},
      {"-1/256", -1.0L / 256, 10, 7, 0, "-0.0039063"},
      {"64.5", 64.5L, 10, 4, 3, "64.5000"},
      {"123456789 wider than its field", 123456789.0L, 7, 5, 0, "123456789.00000"},
      {"2 in a wide field", 2.0L, 12, 3, 7, "2.000"},
      {"width 0", 0.25L, 0, 2, 0, "0.25"},
  };
  CheckCases(cases);
}

// Step 2 looks at the first dropped digit alone: an exact half goes away
// from zero, and a carry runs through every nine.
TEST(WriteRealTest, RoundsByTheFirstDroppedDigit) {
  const RealCase cases[] = {
      {"0.125 at 2", 0.125L, 0, 2, 0, "0.13"},
      {"0.375 at 2", 0.375L, 0, 2, 0, "0.38"},
      {"-0.125 at 2", -0.125L, 0, 2, 0, "-0.13"},
      {"2.5 at 0", 2.5L, 0, 0, 0, "3"},
      {"-2.5 at 0", -2.5L, 0, 0, 0, "-3"},
      {"1.5 at 0", 1.5L, 0, 0, 0, "2"},
      {"0.5 at 0: none kept, rounds to 1", 0.5L, 0, 0, 0, "1"},
      {"0.4 at 0", 0.4L, 0, 0, 0, "0"},
      {"0.0006 at 3: none kept, rounds to 0.001", 0.0006L, 0, 3, 0, "0.001"},
      {"0.00006 at 3: k negative, nothing kept", 0.00006L, 0, 3, 0, "0.000"},
      {"0.123449 at 4", 0.123449L, 0, 4, 0, "0.1234"},
      // The 18 digits of 1/8 - 2^-66 are 125000000000000000 (the 19th
      // digit, 9, rounds them up), so 2 decimals give 0.13 although the
      // value lies below 0.125.
      {"1/8 - 2^-66 at 2", 0x1p-3L - 0x1p-66L, 0, 2, 0, "0.13"},
      {"9.9999 at 3", 9.9999L, 0, 3, 0, "10.000"},
      {"99.95 at 1", 99.95L, 0, 1, 0, "100.0"},
      {"0.0995 at 2", 0.0995L, 0, 2, 0, "0.10"},
      {"-0.9999996 at 6", -0.9999996L, 0, 6, 0, "-1.000000"},
      {"999.9996 at 3", 999.9996L, 8, 3, 0, "1000.000"},
      {"64.5 at 0", 64.5L, 0, 0, 0, "65"},
  };
  CheckCases(cases);
}

// A negative value keeps its sign when every digit it shows is 0.
TEST(WriteRealTest, NegativeValueRoundingToZeroKeepsItsSign) {
  const RealCase cases[] = {
      {"-0.000001 at 5", -0.000001L, 0, 5, 0, "-0.00000"},
      {"-0.4 at 0", -0.4L, 0, 0, 0, "-0"},
      {"-1e-30 at 5", -1e-30L, 0, 5, 0, "-0.00000"},
      {"-0.0000049 at 5", -0.0000049L, 9, 5, 1, "-0.00000"},
      {"-0.000005 at 5 rounds away", -0.000005L, 9, 5, 1, "-0.00001"},
  };
  CheckCases(cases);
}

// Step 1 rounds the exact expansion to 18 digits, half to even on the
// 19th digit and what follows it. The values are exact binary numbers
// whose expansion ends at, or continues after, a 5 in the 19th digit.
TEST(WriteRealTest, EighteenDigitsRoundHalfToEven) {
  const RealCase cases[] = {
      // 19-digit integers ending in 5: an exact tie.
      {"1000000000000000005", 1000000000000000005.0L, 0, 0, 0, "1000000000000000000"},
      {"1000000000000000015", 1000000000000000015.0L, 0, 0, 0, "1000000000000000020"},
      {"1000000000000000025", 1000000000000000025.0L, 0, 0, 0, "1000000000000000020"},
      // 20-digit integers: a 5 in the 19th digit, then 0 or not.
      {"10000000000000000050", 10000000000000000050.0L, 0, 0, 0, "10000000000000000000"},
      {"10000000000000000051", 10000000000000000051.0L, 0, 0, 0, "10000000000000000100"},
      {"10000000000000000150", 10000000000000000150.0L, 0, 0, 0, "10000000000000000200"},
      {"10000000000000000149", 10000000000000000149.0L, 0, 0, 0, "10000000000000000100"},
      // 10^17 + 1/2 and neighbours: the half lies in the 19th digit, and
      // step 2 keeps all 18 digits, so no later rounding hides step 1.
      {"10^17 + 0.5 at 0", 100000000000000000.5L, 0, 0, 0, "100000000000000000"},
      {"10^17 + 0.5 at 1", 100000000000000000.5L, 0, 1, 0, "100000000000000000.0"},
      {"10^17 + 1.5 at 1", 100000000000000001.5L, 0, 1, 0, "100000000000000002.0"},
      {"10^17 + 0.5 + 2^-7 at 0", 100000000000000000.5L + 0x1p-7L, 0, 0, 0, "100000000000000001"},
      // 1 + 2^-18 = 1.000003814697265625 and 1 + 3 * 2^-18 =
      // 1.000011444091796875: nineteen digits, the last one 5.
      {"1 + 2^-18 at 18", 1.0L + 0x1p-18L, 0, 18, 0, "1.000003814697265620"},
      {"1 + 2^-18 at 17", 1.0L + 0x1p-18L, 0, 17, 0, "1.00000381469726562"},
      {"1 + 3*2^-18 at 18", 1.0L + 0x3p-18L, 0, 18, 0, "1.000011444091796880"},
      {"-(1 + 3*2^-18) at 18", -(1.0L + 0x3p-18L), 0, 18, 0, "-1.000011444091796880"},
      // The carry of step 1 into a 19th digit: 1 followed by zeros.
      {"10^18 - 0.5 at 0", 999999999999999999.5L, 0, 0, 0, "1000000000000000000"},
      {"10^18 - 0.5 at 1", 999999999999999999.5L, 0, 1, 0, "1000000000000000000.0"},
      {"1 - 2^-64 at 18", 1.0L - 0x1p-64L, 0, 18, 0, "1.000000000000000000"},
      {"1 - 2^-64 at 5", 1.0L - 0x1p-64L, 0, 5, 0, "1.00000"},
      // Expansions longer than 18 digits.
      {"0.1 at 18", 0.1L, 0, 18, 0, "0.100000000000000000"},
      {"1/3 at 18", 1.0L / 3, 0, 18, 0, "0.333333333333333333"},
      {"2/3 at 18", 2.0L / 3, 0, 18, 0, "0.666666666666666667"},
      {"123456789.123456789 at 18", 123456789.123456789L, 0, 18, 0, "123456789.123456789000000000"},
      // 2^116 = 83076749736557242056487941267521536: digits beyond the 18th
      // are written as 0.
      {"2^116", 0x1p116L, 0, 0, 0, "83076749736557242100000000000000000"},
  };
  CheckCases(cases);
}

// Decimals 0 writes no point; above 18 counts as 18.
TEST(WriteRealTest, DecimalsRange) {
  const RealCase cases[] = {
      {"7 at 0", 7.0L, 3, 0, 2, "7"},
      {"0.5 at 25", 0.5L, 0, 25, 0, "0.500000000000000000"},
      {"1/3 at 25", 1.0L / 3, 0, 25, 0, "0.333333333333333333"},
      {"1e-18 at 18", 1e-18L, 0, 18, 0, "0.000000000000000001"},
      {"5e-19 at 18", 5e-19L, 0, 18, 0, "0.000000000000000001"},
      {"4e-20 at 18", 4e-20L, 0, 18, 0, "0.000000000000000000"},
      {"1e-30 at 5", 1e-30L, 0, 5, 0, "0.00000"},
      // The longest fixed text: sign, 36 integer digits, point, 18 decimals.
      {"-(largest below 10^36 rounding) at 30", -0xc097ce7bc90715acp56L, 0, 30, 0,
       "-999999999999999999000000000000000000.000000000000000000"},
  };
  CheckCases(cases);
}

// From 10^36 on (after the 18-digit rounding) the scientific form: a blank
// or "-", all 18 digits, and a four-digit exponent.
TEST(WriteRealTest, ScientificFormFromTenToThe36) {
  const RealCase cases[] = {
      {"1.5e40", 1.5e40L, 0, 5, 0, " 1.50000000000000000E+0040"},
      {"-1.5e40", -1.5e40L, 0, 5, 0, "-1.50000000000000000E+0040"},
      {"1.5e40 in a wide field", 1.5e40L, 30, 2, 4, " 1.50000000000000000E+0040"},
      // 1e36L lies just below 10^36; its 18 digits round up to 10^36.
      {"1e36", 1e36L, 0, 5, 0, " 1.00000000000000000E+0036"},
      // The two extended values around 999999999999999999.5 * 10^18, the
      // point where the 18 digits round up to 10^36.
      {"largest below the point", 0xc097ce7bc90715acp56L, 0, 5, 0, "999999999999999999000000000000000000.00000"},
      {"smallest above the point", 0xc097ce7bc90715adp56L, 0, 5, 0, " 1.00000000000000000E+0036"},
      // LDBL_MAX = (2^64 - 1) * 2^16320 = 1.18973149535723176502...e4932;
      // 2^16383 = 5.94865747678615882542...e4931 (exact integers in Python).
      {"LDBL_MAX", LDBL_MAX, 0, 5, 0, " 1.18973149535723177E+4932"},
      {"-LDBL_MAX", -LDBL_MAX, 0, 0, 0, "-1.18973149535723177E+4932"},
      {"2^16383", 0x1p16383L, 0, 5, 0, " 5.94865747678615883E+4931"},
  };
  CheckCases(cases);
}

// The smallest extended values show as zeros; their 11,495-digit exact
// expansions must still be formed without fault.
TEST(WriteRealTest, SmallestValues) {
  const RealCase cases[] = {
      {"LDBL_TRUE_MIN at 18", LDBL_TRUE_MIN, 0, 18, 0, "0.000000000000000000"},
      {"-LDBL_TRUE_MIN at 5", -LDBL_TRUE_MIN, 7, 5, 0, "-0.00000"},
      {"LDBL_MIN at 5", LDBL_MIN, 7, 5, 0, "0.00000"},
  };
  CheckCases(cases);
}

}  // namespace
}  // namespace mirovant
