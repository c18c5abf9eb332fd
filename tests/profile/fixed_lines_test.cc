// The clip and histogram lines taken at once against their reading by
// tokens: random lines of the written layout and of every shape near it,
// read both ways from the same bytes, must give the same values (bits), the
// same failure and the same position after them; from memory, and through
// text streams whose read buffer ends inside a line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text_cursor.h"
#include "profile/fixed_lines.h"
#include "support/program.h"
#include "support/random.h"
#include "textio/real_run.h"
#include "textio/stream_source.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// A line as WriteProfile writes it, with random codes, values and characters.
std::string HistogramLine(Random& random) {
  auto code = [&] { return random.OneIn(3) ? 32 : 32 + random.Below(224); };
  auto mantissa = [&] {
    switch (random.Below(4)) {
      case 0: return 0;
      case 1: return random.OneIn(2) ? 10000000 : 9999999;  // 1.0000000, 0.9999999
      default: return random.OneIn(8) ? random.Below(100000000) : random.Below(10000000);
    }
  };
  int m1 = mantissa();
  int m2 = mantissa();
  int c1 = code();
  int c2 = code();
  char text[64];
  std::snprintf(text, sizeof text, "%3d%4d %d.%07d %d.%07d %c %c\r\n", c1, c2, m1 / 10000000, m1 % 10000000,
                m2 / 10000000, m2 % 10000000, c1, c2);
  return text;
}

std::string ClipLine(Random& random) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d%4d\r\n", 32 + random.Below(224), random.OneIn(3) ? 0 : random.Below(31));
  return text;
}

// Bytes that stand near the ones of the layout: white of every kind, the
// end mark, the parts of other number shapes, and character bytes.
constexpr unsigned char kNearby[] = {' ', '\t', '\r', '\n', 26,  0,   1,   31,  '0', '1', '5', '9', '.',
                                     '+', '-',  'e',  'E',  '$', 'x', '!', '(', 127, 128, 200, 255};

// Edits a line into a nearby shape: bytes replaced, inserted or removed,
// another line end, an exponent, a sign, a leading zero. Each edit keeps
// the token reading going only when safe_for_tokens; the others may make a
// field that is no number, a value too large to store, or a line whose end
// is elsewhere.
void Edit(Random& random, std::string& line, bool safe_for_tokens) {
  auto position = [&] { return static_cast<std::size_t>(random.Below(static_cast<int>(line.size()) + 1)); };
  auto blank = [&] {
    std::size_t p = line.find(' ', static_cast<std::size_t>(random.Below(static_cast<int>(line.size()))));
    return p == std::string::npos || p > 26 ? line.find(' ') : p;
  };
  std::size_t crlf = line.rfind("\r\n");
  switch (random.Below(safe_for_tokens ? 5 : 10)) {
    case 0: {  // another white character in place of a blank
      static constexpr char kWhite[] = {'\t', 1, 31, 0, 11};
      if (std::size_t p = blank(); p != std::string::npos) line[p] = kWhite[random.Below(5)];
      break;
    }
    case 1: {  // a leading zero, or an extra digit at a field's end
      if (std::size_t p = blank(); p != std::string::npos && p + 1 < line.size() && line[p + 1] != ' ')
        line[p] = '0';
      else if (p != std::string::npos && p > 0 && line[p - 1] >= '0' && line[p - 1] <= '9')
        line.insert(p, 1, static_cast<char>('0' + random.Below(10)));
      break;
    }
    case 2: {  // an exponent or a sign on a real
      std::size_t point = line.find('.', random.OneIn(2) ? 0 : 12);
      if (point == std::string::npos || point + 8 > line.size()) break;
      if (random.OneIn(2)) {
        line.insert(point + 8, random.OneIn(2) ? "e0" : "E+01");
      } else if (point >= 1) {
        line.insert(point - 1, 1, random.OneIn(2) ? '+' : '-');
      }
      break;
    }
    case 3:  // another line end
      if (crlf != std::string::npos) {
        static constexpr const char* kEnds[] = {"\r", "\n", "\r\r\n", " \r\n", "\n\r", "\r\n\r\n"};
        line.replace(crlf, 2, kEnds[random.Below(6)]);
      }
      break;
    case 4:  // a character column of another byte at or above 32
      if (line.size() >= 31) line[28 + 2 * random.Below(2)] = static_cast<char>(32 + random.Below(224));
      break;
    case 5:
    case 6:  // a byte replaced
      if (!line.empty()) line[position() % line.size()] = static_cast<char>(kNearby[random.Below(sizeof kNearby)]);
      break;
    case 7:  // a byte inserted
      line.insert(position(), 1, static_cast<char>(kNearby[random.Below(sizeof kNearby)]));
      break;
    case 8:  // a byte removed
      if (!line.empty()) line.erase(position() % line.size(), 1);
      break;
    case 9:  // a value beyond a Real, or beyond the working precision
      if (std::size_t point = line.find('.'); point != std::string::npos && point + 8 <= line.size())
        line.insert(point + 8, random.OneIn(2) ? "e38" : "e5000");
      break;
  }
}

std::string RandomLine(Random& random, bool histogram, bool safe_for_tokens) {
  std::string line = histogram ? HistogramLine(random) : ClipLine(random);
  if (!random.OneIn(3))
    for (int edits = 1 + random.Below(3); edits > 0; --edits) Edit(random, line, safe_for_tokens);
  return line;
}

// Both ways over the same bytes, line after line: the values, the failure
// and the position must agree after every line. Gives how many lines were
// taken at once.
struct Tally {
  long lines = 0;
  long at_once = 0;
  long failed = 0;
};

template <class Source>
void CompareHistogramLine(Source& fast, Source& tokens, Tally& tally, bool keep_hist1) {
  std::span<const unsigned char> bytes = fast.BufferedBytes();
  ExtendedBits unused;
  bool at_once = bytes.size() >= kHistogramLineLength && ScanHistogramLine(bytes.data(), &unused, unused);
  Real sentinel = Store(0.375L);
  Real h1 = sentinel, h2 = sentinel, t1 = sentinel, t2 = sentinel;
  int fast_code = ReadHistogramLine(fast, h1, h2, keep_hist1);
  int token_code = ReadHistogramLineByTokens(tokens, t1, t2);
  ASSERT_EQ(fast_code, token_code);
  ASSERT_EQ(fast.error(), tokens.error());
  ASSERT_TRUE(SameBits(h2, t2)) << std::hexfloat << static_cast<long double>(h2) << " " << static_cast<long double>(t2);
  if (keep_hist1 || !at_once) {
    ASSERT_TRUE(SameBits(h1, t1)) << std::hexfloat << static_cast<long double>(h1) << " "
                                  << static_cast<long double>(t1);
  } else {
    ASSERT_TRUE(SameBits(h1, sentinel));
  }
  ASSERT_EQ(fast.BufferedBytes().size(), tokens.BufferedBytes().size());
  ++tally.lines;
  tally.at_once += at_once;
  tally.failed += fast_code != 0 || fast.error() != 0;
}

template <class Source>
void CompareClipLine(Source& fast, Source& tokens, Tally& tally) {
  std::span<const unsigned char> bytes = fast.BufferedBytes();
  std::size_t start = bytes.size() >= 2 && bytes[0] == 13 && bytes[1] == 10 ? 2 : 0;
  std::int32_t unused;
  bool at_once = bytes.size() >= start + 8 && ScanClipLine(bytes.data() + start, unused, unused);
  std::int32_t code = -7, slot = -7, token_code = -7, token_slot = -7;
  ReadClipLine(fast, code, slot);
  ReadClipLineByTokens(tokens, token_code, token_slot);
  ASSERT_EQ(fast.error(), tokens.error());
  ASSERT_EQ(code, token_code);
  ASSERT_EQ(slot, token_slot);
  ASSERT_EQ(fast.BufferedBytes().size(), tokens.BufferedBytes().size());
  ++tally.lines;
  tally.at_once += at_once;
  tally.failed += fast.error() != 0;
}

constexpr int kMemoryTexts = 300'000;

// Short texts of a few lines each, often cut short, so that lines meet the
// end of the data at every byte.
TEST(FixedLines, FromMemoryAsByTokens) {
  Random random(20261223);
  Tally histogram, clip;
  for (int t = 0; t < kMemoryTexts; ++t) {
    bool is_histogram = random.Below(4) != 0;
    std::string text;
    int lines = 1 + random.Below(4);
    for (int i = 0; i < lines; ++i) text += RandomLine(random, is_histogram, false);
    if (random.OneIn(4)) text.resize(static_cast<std::size_t>(random.Below(static_cast<int>(text.size()) + 1)));
    TextCursor fast(text);
    TextCursor tokens(text);
    bool keep_hist1 = random.OneIn(2);
    for (int i = 0; i < lines; ++i) {
      if (is_histogram) {
        CompareHistogramLine(fast, tokens, histogram, keep_hist1);
      } else {
        CompareClipLine(fast, tokens, clip);
      }
      if (HasFatalFailure()) {
        ADD_FAILURE() << "line " << i << " of " << ::testing::PrintToString(text);
        return;
      }
    }
  }
  RecordProperty("histogram_lines", static_cast<int>(histogram.lines));
  RecordProperty("clip_lines", static_cast<int>(clip.lines));
  // Both ways occur often, and so do failures: the comparison is not empty.
  for (const Tally* tally : {&histogram, &clip}) {
    EXPECT_GT(tally->at_once, tally->lines / 5);
    EXPECT_GT(tally->lines - tally->at_once, tally->lines / 5);
    EXPECT_GT(tally->failed, tally->lines / 50);
  }
}

// Files whose first line is as long as puts the end of the first read
// block at a random place in the lines after it: a line that runs past the
// block is read by tokens, which refill the buffer; the position and the
// buffer must be the same on both ways after every line. Only edits that
// keep the token reading going, since a failure ends the run.
TEST(FixedLines, ThroughTextStreamsAsByTokens) {
  Random random(1144);
  test::ScratchDir dir;
  static TextStream fast_stream;
  static TextStream token_stream;
  Tally histogram, clip;
  int files = 0;
  while (files < 150) {
    int clip_lines = random.Below(3) == 0 ? 0 : 4 + random.Below(8);
    int histogram_lines = 4 + random.Below(8);
    std::string body;
    for (int i = 0; i < clip_lines; ++i) body += RandomLine(random, false, true);
    if (clip_lines > 0) body += "\r\n";
    for (int i = 0; i < histogram_lines; ++i) body += RandomLine(random, true, true);
    int before_end = random.Below(static_cast<int>(body.size()) + 1);
    std::string text(static_cast<std::size_t>(kFileReadSize - before_end - 2), '%');
    text += "\r\n" + body;
    // The edits can still meet in a way that makes no number: such a file
    // is left out, for the token reading of the rest must not fail.
    {
      TextCursor check(text);
      check.SkipLine();
      std::int32_t a, b;
      for (int i = 0; i < clip_lines; ++i) ReadClipLineByTokens(check, a, b);
      if (clip_lines > 0) check.SkipLine();
      Real h1, h2;
      int stored = 0;
      for (int i = 0; i < histogram_lines && stored == 0; ++i) stored = ReadHistogramLineByTokens(check, h1, h2);
      if (stored != 0 || check.error() != 0) continue;
    }
    ++files;
    dir.Write("lines.lng", text);
    OpenForReading(fast_stream, dir.File("lines.lng"));
    OpenForReading(token_stream, dir.File("lines.lng"));
    StreamSource fast{fast_stream};
    StreamSource tokens{token_stream};
    fast.SkipLine();
    tokens.SkipLine();
    auto same_buffer = [&] {
      ASSERT_EQ(fast_stream.position, token_stream.position);
      ASSERT_EQ(fast_stream.fill, token_stream.fill);
    };
    for (int i = 0; i < clip_lines; ++i) {
      ASSERT_NO_FATAL_FAILURE(CompareClipLine(fast, tokens, clip));
      ASSERT_NO_FATAL_FAILURE(same_buffer());
    }
    if (clip_lines > 0) {
      fast.SkipLine();
      tokens.SkipLine();
    }
    for (int i = 0; i < histogram_lines; ++i) {
      ASSERT_NO_FATAL_FAILURE(CompareHistogramLine(fast, tokens, histogram, true));
      ASSERT_NO_FATAL_FAILURE(same_buffer());
    }
    Close(fast_stream);
    Close(token_stream);
  }
  RecordProperty("histogram_lines", static_cast<int>(histogram.lines));
  RecordProperty("clip_lines", static_cast<int>(clip.lines));
  EXPECT_GT(histogram.at_once, histogram.lines / 5);
  EXPECT_GT(histogram.lines - histogram.at_once, histogram.lines / 5);
  EXPECT_GT(clip.at_once, clip.lines / 5);
}

// The layout's own edges, each a line that must not be taken at once
// although it differs from a written one by a single byte, and the written
// lines that must be.
TEST(FixedLines, EdgesOfTheLayout) {
  const char* const kTaken[] = {
      " 97  32 0.5000000 0.5000000 a  \r\n", "255 255 1.0000000 0.0000000 \xff \xff\r\n",
      " 32  32 0.0000000 0.0000000    \r\n", "032 097 9.9999999 0.0000001 ~~~\r\n"};
  const char* const kNotTaken[] = {
      " 97  32 0.5000000 0.5000000 a  \r",     " 97  32 0.5000000 0.5000000 a  \n\n",
      " 97  32 0.5000000 0.5000000 a \x1a\r\n", " 97  32 0.5000000 0.5000000 a \x1f\r\n",
      " 97 \t32 0.5000000 0.5000000 a  \r\n",  " 97  32 0.500000x 0.5000000 a  \r\n",
      " 97  32+0.5000000 0.5000000 a  \r\n",   " 97  32 0.5000000 10.500000 a  \r\n",
      " 9 7 32 0.5000000 0.5000000 a  \r\n",   " 97  32 0.5000000 0.5000000a   \r\n",
      " 97  32 0.5000000 0.5000000 a \r \n",   "!97  32 0.5000000 0.5000000 a  \r\n"};
  ExtendedBits h1, h2;
  for (const char* line : kTaken)
    EXPECT_TRUE(ScanHistogramLine(reinterpret_cast<const unsigned char*>(line), &h1, h2)) << line;
  for (const char* line : kNotTaken)
    EXPECT_FALSE(ScanHistogramLine(reinterpret_cast<const unsigned char*>(line), &h1, h2)) << line;

  std::int32_t code, slot;
  for (const char* line : {" 97  29\r", "255   0\r", "032  05\r"})
    EXPECT_TRUE(ScanClipLine(reinterpret_cast<const unsigned char*>(line), code, slot)) << line;
  for (const char* line : {" 97  29\n", " 97 129\r", " 97 2 9\r", " 97\t 29\r", "!97  29\r", " 97  2(\r"})
    EXPECT_FALSE(ScanClipLine(reinterpret_cast<const unsigned char*>(line), code, slot)) << line;
}

}  // namespace
}  // namespace mirovant
