// The number readers on a stream. The input is a script byte, then text:
// the script chooses, read by read, among ReadReal, ReadInteger, ReadLine,
// SkipLine and AtEnd. The text is read by the in-memory reader (TextCursor)
// and, in a child, by a TextStream over a real file through its 128-byte
// buffer; both must give the same answers and end the same way. Every
// value read must be what a plain decimal conversion gives where that
// conversion is exact.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/number_text.h"
#include "core/text_cursor.h"
#include "fuzz/fuzz_support.h"
#include "textio/textio.h"

using namespace mirovant;

namespace {

constexpr int kMaxReads = 400;

std::string Hex(long double v) {
  unsigned char bytes[10];
  std::memcpy(bytes, &v, 10);
  std::string text;
  char two[3];
  for (int i = 9; i >= 0; --i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    text += two;
  }
  return text;
}

bool IsWhite(unsigned char c) { return c <= 32 && c != 26; }

// The next token from at on: after the white characters, the run of
// characters above 32 other than 26, at most limit of them; at moves past it.
std::string NextToken(std::string_view text, std::size_t& at, std::size_t limit) {
  while (at < text.size() && (IsWhite(static_cast<unsigned char>(text[at])) || text[at] == 26)) ++at;
  std::size_t start = at;
  while (at < text.size() && at - start < limit && static_cast<unsigned char>(text[at]) > 32 && text[at] != 26) ++at;
  return std::string(text.substr(start, at - start));
}

// A token of decimal digits with an optional sign, a point and an exponent
// whose mantissa digits form an integer below 2^64 and whose power of ten
// lies within 10^-27 .. 10^27: its value is that integer times or over an
// exact power, rounded once, so the correctly rounded strtold must agree.
bool ExactlyConvertible(const std::string& token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  unsigned __int128 mantissa = 0;
  int digits = 0;
  int fraction = 0;
  bool point = false;
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (mantissa >> 64) return false;
      ++digits;
      if (point) ++fraction;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  long exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < token.size() && (token[j] == '+' || token[j] == '-')) ++j;
    if (j == token.size() || token.size() - j > 5) return false;  // at most 99999
    for (std::size_t k = j; k < token.size(); ++k)
      if (token[k] < '0' || token[k] > '9') return false;
    exponent = std::strtol(token.c_str() + i + 1, nullptr, 10);
  } else if (i != token.size()) {
    return false;
  }
  long p = exponent - fraction;
  return p >= -27 && p <= 27;
}

// Runs the script over a reader and hands each answer line to emit, until
// the reader reports a failure (a TextStream never does: its failure ends
// the run). Reader has the calls of TextCursor.
template <class Reader, class Emit>
void Answer(std::uint8_t script, Reader& reader, Emit emit) {
  std::uint32_t state = script * 2654435761u + 1;
  for (int i = 0; i < kMaxReads && reader.error() == 0; ++i) {
    state = state * 1103515245u + 12345u;
    std::string line;
    switch ((state >> 16) % 8) {
      case 0:
      case 1:
      case 2:
        line = "R " + Hex(reader.ReadReal());
        break;
      case 3:
      case 4:
        line = "I " + std::to_string(reader.ReadInteger());
        break;
      case 5:
        line = "L " + std::string(reader.ReadLine().view());
        break;
      case 6:
        reader.SkipLine();
        line = "S";
        break;
      default:
        line = reader.AtEnd() ? "E 1" : "E 0";
        break;
    }
    if (reader.error() == 0) emit(line + "\n");
  }
}

// A TextStream with the TextCursor's calls; its failures end the run.
struct StreamReader {
  TextStream& stream;
  long double ReadReal() { return mirovant::ReadReal(stream); }
  std::int32_t ReadInteger() { return mirovant::ReadInteger(stream); }
  String255 ReadLine() { return mirovant::ReadLine(stream); }
  void SkipLine() { mirovant::SkipLine(stream); }
  bool AtEnd() { return mirovant::AtEnd(stream); }
  int error() const { return 0; }
};

// Every run of characters above 32 in the text, however long, through the
// conversions themselves (which take a token of any length): plain
// conversions where they are exact, and the integer syntax.
void CheckTokens(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::string token = NextToken(text, at, text.size());
    if (token.empty()) break;
    long double value = 0;
    bool valid = ParseReal(token, value);
    if (ExactlyConvertible(token)) {
      FUZZ_CHECK(valid, "ReadReal refuses " + token);
      long double plain = std::strtold(token.c_str(), nullptr);
      FUZZ_CHECK(value == plain, "ReadReal of " + token + " is " + Hex(value) + ", the exact conversion " + Hex(plain));
    }
    std::int32_t integer = 0;
    bool integer_valid = ParseInteger(token, integer);
    if (token.size() <= 11 && token.find_first_not_of("+-0123456789") == std::string::npos) {
      char* end = nullptr;
      errno = 0;
      long long plain = std::strtoll(token.c_str(), &end, 10);
      bool plain_valid = *end == '\0' && end != token.c_str() && errno == 0 && plain >= INT32_MIN &&
                         plain <= INT32_MAX && token.find_first_of("+-", 1) == std::string::npos &&
                         token.find_first_of("0123456789") != std::string::npos;
      FUZZ_CHECK(integer_valid == plain_valid, "ReadInteger validity of " + token);
      if (plain_valid) FUZZ_CHECK(integer == plain, "ReadInteger of " + token);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint8_t script = data[0];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckTokens(text);

  // In memory: the answers up to the first failed read.
  TextCursor cursor(text);
  std::string expected;
  Answer(script, cursor, [&](const std::string& line) { expected += line; });

  // Through a real file. Without a failure in memory the stream runs in
  // this process; with one, a child's run must end with its code after the
  // answers before it, each sent out at once.
  fuzz::WriteScratchFile("numbers.txt", text);
  int code = cursor.error();
  if (code == 0) {
    static TextStream stream;
    OpenForReading(stream, fuzz::ScratchPath("numbers.txt"));
    StreamReader reader{stream};
    std::string answers;
    Answer(script, reader, [&](const std::string& line) { answers += line; });
    Close(stream);
    FUZZ_CHECK(answers == expected, "the stream and the cursor answer differently");
    return 0;
  }
  if (!fuzz::ChosenForChild(data, size)) return 0;
  fuzz::ChildResult child = fuzz::RunInChild([script] {
    static TextStream stream;
    OpenForReading(stream, fuzz::ScratchPath("numbers.txt"));
    StreamReader reader{stream};
    Answer(script, reader, [](const std::string& line) {
      if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(120);
    });
  });
  FUZZ_CHECK(child.status == code, "the stream ended with " + std::to_string(child.status) + ", the cursor with " +
                                       std::to_string(code));
  FUZZ_CHECK(fuzz::TrailingRunErrorCode(child.out) == code, "no run-time error line: " + child.out);
  child.out.resize(child.out.size() - 33);
  FUZZ_CHECK(child.out == expected, "the stream and the cursor answer differently before the failure");
  return 0;
}
