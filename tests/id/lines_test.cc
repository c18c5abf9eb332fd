// The line reader of --lines, --jsonl and --files-from, over a real pipe:
// line ends, the last line, batches, long lines cut and passed over, a
// pipe's lines handed out as they arrive, UTF-16 and UTF-32 decoded as they
// are read, names ended by NUL, and a read that fails.
#include "id/lines.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace mirovant::id {
namespace {

// A pipe; what is written to it is there before the reader starts.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    for (int fd : ends)
      if (fd >= 0) ::close(fd);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
  }
  void Close() {
    ::close(ends[1]);
    ends[1] = -1;
  }
};

// The pieces as text: each batch in brackets, its lines between bars; a
// cut line as "cut:" and its beginning.
std::string Describe(LinePiece& piece) {
  if (piece.cut) return "cut:" + std::string(piece.lines.at(0)) + " ";
  std::string out = "[";
  for (std::size_t i = 0; i < piece.lines.size(); ++i) {
    if (i != 0) out += '|';
    out += piece.lines[i];
  }
  return out + "] ";
}

std::string ReadAll(int fd, const LineSizes& sizes, std::size_t* consumed = nullptr, const LineForm& form = {}) {
  LineReader reader(fd, sizes, form);
  LinePiece piece;
  std::string out;
  while (reader.Next(piece)) out += Describe(piece);
  EXPECT_EQ(reader.error(), 0);
  if (consumed != nullptr) *consumed = reader.consumed();
  return out;
}

TEST(LineReader, Table) {
  struct Case {
    const char* what;
    std::string input;
    LineSizes sizes;
    std::string pieces;
  };
  const LineSizes roomy{100, 100, 1000, 1000};
  const Case cases[] = {
      {"nothing", "", roomy, ""},
      {"line ends, CR LF, blank lines", "a\nb\r\n\n\r\nc", roomy, "[a|b|||c] "},
      {"a CR alone stays", "a\rb\n\r", roomy, "[a\rb|\r] "},
      {"batches of at most two", "1\n2\n3\n4\n5", {100, 2, 1000, 1000}, "[1|2] [3|4] [5] "},
      {"a full last batch, then the unended line", "1\n2\n3", {100, 2, 1000, 1000}, "[1|2] [3] "},
      // Read 4 bytes at a time until 8 wait: the long line is cut to 5
      // bytes and the rest of it passed over, across reads.
      {"a long line cut, its rest skipped", "abcdefghijklmnopqrstuvwxyz\nok\n", {5, 100, 8, 4}, "cut:abcde [ok] "},
      {"a long line ended in the same chunk is whole", "abcdefgh\nok\n", {5, 100, 100, 100}, "[abcdefgh|ok] "},
      {"an unended long line at the end is whole", "abcdefgh", {5, 100, 100, 100}, "[abcdefgh] "},
      {"lines before and after a cut one", "x\nabcdefghijklmnop\ny\n", {5, 100, 8, 4}, "[x] cut:abcde [y] "},
  };
  for (const Case& c : cases) {
    Pipe pipe;
    pipe.Write(c.input);
    pipe.Close();
    std::size_t consumed = 0;
    EXPECT_EQ(ReadAll(pipe.ends[0], c.sizes, &consumed), c.pieces) << c.what;
    EXPECT_EQ(consumed, c.input.size()) << c.what;
  }
}

// An input with a byte-order mark is decoded before its lines are found,
// whatever the reads cut (here 3 bytes at a time: units and surrogate pairs
// split between reads); a unit cut short by the end is U+FFFD. Without
// decoding, or without a mark, the bytes are lines as they are; NUL ends a
// name of a list, and a CR before it stays.
TEST(LineReader, FormsOfTheInput) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string input;
    LineForm form;
    std::string pieces;
  };
  const LineSizes small_reads{100, 100, 1000, 3};
  // clang-format off
  const Case cases[] = {
      {"UTF-16LE", "\xFF\xFE" "a\0\n\0\xE9\0\r\0\n\0c\0"s, {}, "[a|\xC3\xA9|c] "},
      {"UTF-16BE, a pair split by reads", "\xFE\xFF" "\0a\0\n\xD8\x3D\xDE\x00\0\n"s, {}, "[a|\xF0\x9F\x98\x80] "},
      {"UTF-16LE, a lone high surrogate, a unit cut short", "\xFF\xFE" "\x3D\xD8\n\0x"s, {}, "[\xEF\xBF\xBD|\xEF\xBF\xBD] "},
      {"UTF-32LE", "\xFF\xFE\0\0" "a\0\0\0\n\0\0\0b\0\0\0"s, {}, "[a|b] "},
      {"UTF-32BE", "\0\0\xFE\xFF" "\0\0\0a\0\0\0\n\0\0\0b"s, {}, "[a|b] "},
      {"the mark alone", "\xFF\xFE"s, {}, ""},
      {"not decoded", "\xFF\xFE" "a\0\n\0"s, {.end = '\n', .decode = false}, "[\xFF\xFE" "a\0|\0] "s},
      {"NUL ends a name", "a\r\0\0b\nc"s, {.end = '\0', .decode = false}, "[a\r||b\nc] "},
  };
  // clang-format on
  for (const Case& c : cases) {
    Pipe pipe;
    pipe.Write(c.input);
    pipe.Close();
    EXPECT_EQ(ReadAll(pipe.ends[0], small_reads, nullptr, c.form), c.pieces) << c.what;
  }
}

// A pipe left open: the lines that have come are handed out without
// waiting for more; the last one comes with the end.
TEST(LineReader, HandsOutWhatHasCome) {
  Pipe pipe;
  pipe.Write("first\nsecond\nthi");
  LineReader reader(pipe.ends[0], {100, 100, 1000, 1000});
  LinePiece piece;
  ASSERT_TRUE(reader.Next(piece));
  EXPECT_EQ(Describe(piece), "[first|second] ");
  EXPECT_EQ(reader.consumed(), 13u);
  pipe.Write("rd\nfourth");
  pipe.Close();
  ASSERT_TRUE(reader.Next(piece));
  EXPECT_EQ(Describe(piece), "[third|fourth] ");
  EXPECT_FALSE(reader.Next(piece));
  EXPECT_EQ(reader.error(), 0);
}

// A first line shorter than a mark comes without waiting for more, when it
// cannot begin one.
TEST(LineReader, AShortFirstLineComesAtOnce) {
  Pipe pipe;
  pipe.Write("ok\n");
  LineReader reader(pipe.ends[0], {100, 100, 1000, 1000});
  LinePiece piece;
  std::future<bool> next = std::async(std::launch::async, [&] { return reader.Next(piece); });
  const bool came = next.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!came) pipe.Close();  // ends a reader that waits for more
  ASSERT_TRUE(next.get());
  EXPECT_TRUE(came) << "the line waited for more input";
  EXPECT_EQ(Describe(piece), "[ok] ");
}

TEST(LineReader, AFailedReadEndsTheInput) {
  Pipe pipe;
  LineReader reader(pipe.ends[1], {100, 100, 1000, 1000});  // the write end cannot be read
  LinePiece piece;
  EXPECT_FALSE(reader.Next(piece));
  EXPECT_EQ(reader.error(), EBADF);
}

}  // namespace
}  // namespace mirovant::id
