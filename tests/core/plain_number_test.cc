// The shortcut for plain number tokens against the general method: random
// tokens of every shape, each read both ways, must give the same verdict
// and the same bits. Then the same through a text stream, where a token may
// lie in the buffer or run past its end.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "support/program.h"
#include "support/random.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

// A token under construction, kept off the heap: the sanitizers make
// millions of allocations slow.
class Token {
 public:
  void operator+=(char c) { text_[size_++] = c; }
  void operator+=(const char* text) {
    while (*text != '\0') *this += *text++;
  }
  void append(std::size_t count, char c) {
    while (count-- > 0) *this += c;
  }
  void insert(std::size_t at, char c) {
    std::memmove(text_ + at + 1, text_ + at, size_ - at);
    text_[at] = c;
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {text_, size_}; }  // NOLINT: implicit by design

 private:
  char text_[128];
  std::size_t size_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Token& token) { return out << std::string_view(token); }

void AppendDigits(Random& random, Token& token, int count) {
  for (int i = 0; i < count; ++i) token += static_cast<char>('0' + random.Below(10));
}

// Digits of the lengths around every limit the shortcut has: up to 9 for an
// integer and 19 for a real, and past them; runs of leading zeros; digits
// that are all 9s.
void AppendDigitRun(Random& random, Token& token, int longest) {
  int count = random.Below(longest + 1);
  if (random.OneIn(8)) {
    int zeros = random.Below(count + 1);
    token.append(static_cast<std::size_t>(zeros), '0');
    count -= zeros;
  }
  if (random.OneIn(16)) {
    token.append(static_cast<std::size_t>(count), '9');
    return;
  }
  AppendDigits(random, token, count);
}

void AppendSign(Random& random, Token& token) {
  switch (random.Below(4)) {
    case 0: token += '-'; break;
    case 1: token += '+'; break;
    default: break;
  }
}

// A byte that breaks the syntax somewhere, now and then.
void MaybeSpoil(Random& random, Token& token) {
  if (!random.OneIn(12) || token.empty()) return;
  static constexpr char kStrangers[] = ".+-eE$xA/:\x7f\xff";
  auto at = static_cast<std::size_t>(random.Below(static_cast<int>(token.size()) + 1));
  token.insert(at, kStrangers[random.Below(static_cast<int>(sizeof kStrangers) - 1)]);
}

Token RandomRealToken(Random& random) {
  Token token;
  AppendSign(random, token);
  AppendDigitRun(random, token, random.OneIn(3) ? 24 : 10);
  if (!random.OneIn(4)) {
    token += '.';
    AppendDigitRun(random, token, random.OneIn(3) ? 24 : 10);
  }
  if (random.OneIn(10)) {
    token += random.OneIn(2) ? 'e' : 'E';
    AppendSign(random, token);
    if (random.OneIn(10)) token += '$';
    // Large exponents make the general method slow and are never plain.
    AppendDigitRun(random, token, random.OneIn(20) ? 4 : 2);
  }
  MaybeSpoil(random, token);
  return token;
}

Token RandomIntegerToken(Random& random) {
  Token token;
  AppendSign(random, token);
  if (random.OneIn(10)) {
    token += '$';
    static constexpr char kHex[] = "0123456789abcdefABCDEF";
    for (int n = random.Below(10); n > 0; --n) token += kHex[random.Below(22)];
  } else if (random.OneIn(6)) {
    // Near the ends of the 32-bit range.
    static constexpr const char* kEdges[] = {"2147483647", "2147483648", "2147483646", "999999999",
                                              "1000000000", "4294967295", "0000000002147483647"};
    token += kEdges[random.Below(7)];
  } else {
    AppendDigitRun(random, token, 12);
  }
  MaybeSpoil(random, token);
  return token;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

constexpr int kRealTokens = 2'000'000;
constexpr int kIntegerTokens = 1'000'000;

TEST(PlainNumberTest, RealShortcutGivesTheGeneralValue) {
  Random random(20240611);
  int plain = 0;
  int valid = 0;
  for (int i = 0; i < kRealTokens; ++i) {
    Token token = RandomRealToken(random);
    long double general = -1;
    bool general_valid = ParseRealGeneral(token, general);
    valid += general_valid;

    long double shortcut = -1;
    if (ParsePlainReal(token, shortcut)) {
      ++plain;
      ASSERT_TRUE(general_valid) << token;
      ASSERT_TRUE(SameBits(shortcut, general)) << token << std::hexfloat << ": " << shortcut << " against " << general;
    }
    long double read = -1;
    ASSERT_EQ(ParseReal(token, read), general_valid) << token;
    if (general_valid) {
      ASSERT_TRUE(SameBits(read, general)) << token;
    }
  }
  // Both kinds of token occur in numbers: the comparison is not empty.
  RecordProperty("plain", plain);
  RecordProperty("valid", valid);
  EXPECT_GT(plain, kRealTokens / 4);
  EXPECT_GT(valid - plain, kRealTokens / 20);
  EXPECT_LT(valid, kRealTokens);
}

TEST(PlainNumberTest, IntegerShortcutGivesTheGeneralValue) {
  Random random(19991231);
  int plain = 0;
  int valid = 0;
  for (int i = 0; i < kIntegerTokens; ++i) {
    Token token = RandomIntegerToken(random);
    std::int32_t general = -1;
    bool general_valid = ParseIntegerGeneral(token, general);
    valid += general_valid;

    std::int32_t shortcut = -1;
    if (ParsePlainInteger(token, shortcut)) {
      ++plain;
      ASSERT_TRUE(general_valid) << token;
      ASSERT_EQ(shortcut, general) << token;
    }
    std::int32_t read = -1;
    ASSERT_EQ(ParseInteger(token, read), general_valid) << token;
    if (general_valid) {
      ASSERT_EQ(read, general) << token;
    }
  }
  RecordProperty("plain", plain);
  RecordProperty("valid", valid);
  EXPECT_GT(plain, kIntegerTokens / 4);
  EXPECT_GT(valid - plain, kIntegerTokens / 50);
  EXPECT_LT(valid, kIntegerTokens);
}

// The shapes a profile holds, and the limits of the shortcut, in a table.
TEST(PlainNumberTest, EdgesOfTheShortcut) {
  const char* const kReals[] = {
      "0.0000000", "-0.0000000", ".", "-.", "+.", "5.", ".5", "0.70711", "1.00000", "64.5000", "2112.5000",
      "9999999999999999999", "999999999.9999999999", ".9999999999999999999", "0.0000000000000000001",
      "1844674407370955161.5", "18446744073709551615", "00000000000000000001.5", "1.", "-0"};
  for (const char* token : kReals) {
    SCOPED_TRACE(token);
    long double general = -1;
    ASSERT_TRUE(ParseRealGeneral(token, general));
    long double read = -1;
    ASSERT_TRUE(ParseReal(token, read));
    EXPECT_TRUE(SameBits(read, general)) << std::hexfloat << read << " against " << general;
  }
  // 20 digits, a second point, an exponent: never plain.
  for (const char* token : {"18446744073709551615.0", "1.2.3", "1e5", "", "+", "-", "e"}) {
    long double value = 7;
    EXPECT_FALSE(ParsePlainReal(token, value)) << token;
    EXPECT_EQ(value, 7);
  }
  for (const char* token : {"1234567890", "", "-", "+", "$1F", "12a"}) {
    std::int32_t value = 7;
    EXPECT_FALSE(ParsePlainInteger(token, value)) << token;
    EXPECT_EQ(value, 7);
  }
}

// Through a file: tokens between random runs of white characters, so that
// some start, end or lie across the end of a read block, and some are
// longer than a token may be (the rest begins the next one). Each read
// must give what the general method makes of the token as split.
TEST(PlainNumberTest, StreamReadsMatchTheGeneralMethod) {
  Random random(777);
  std::string text;
  std::vector<std::string> tokens;  // as the stream splits them
  std::vector<bool> real;
  static constexpr char kWhite[] = " \t\r\n\x01\x00";
  while (text.size() < 3 * static_cast<std::size_t>(kFileReadSize) + 1000) {
    bool is_real = random.OneIn(2);
    Token token;
    if (is_real && random.OneIn(25)) {
      AppendDigits(random, token, 40 + random.Below(60));  // split into two or more
    } else {
      do token = is_real ? RandomRealToken(random) : RandomIntegerToken(random);
      while (token.empty() || [&] {
        long double r;
        std::int32_t n;
        return is_real ? !ParseRealGeneral(token, r) : !ParseIntegerGeneral(token, n);
      }());
    }
    std::string_view whole = token;
    text += whole;
    std::size_t limit = is_real ? 64 : 32;
    for (std::size_t at = 0; at < whole.size(); at += limit) {
      tokens.emplace_back(whole.substr(at, limit));
      real.push_back(is_real);
    }
    for (int n = 1 + random.Below(3); n > 0; --n) text += kWhite[random.Below(6)];
  }
  test::ScratchDir dir;
  dir.Write("tokens.txt", text);
  TextStream stream;
  OpenForReading(stream, dir.File("tokens.txt"));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (real[i]) {
      long double expected = 0;
      ASSERT_TRUE(ParseRealGeneral(tokens[i], expected)) << tokens[i];
      long double read = ReadReal(stream);
      ASSERT_TRUE(SameBits(read, expected)) << "token " << i << " " << tokens[i];
    } else {
      std::int32_t expected = 0;
      ASSERT_TRUE(ParseIntegerGeneral(tokens[i], expected)) << tokens[i];
      ASSERT_EQ(ReadInteger(stream), expected) << "token " << i << " " << tokens[i];
    }
  }
  EXPECT_TRUE(AtEnd(stream));
  Close(stream);
  RecordProperty("tokens", static_cast<int>(tokens.size()));
}

}  // namespace
}  // namespace mirovant
