// Text streams and byte files over real files: the bytes written, lines and
// line ends, the end of the data, number tokens, names, and the run-time
// errors of failed operations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/system_error.h"
#include "support/program.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

using test::ScratchDir;
using namespace std::string_literals;

// ---- Writing ----

struct WriteCase {
  const char* label;
  // Receives a stream already open for writing; the loop closes it afterwards, so a row must leave
  // it open.
  void (*write)(TextStream&);
  // What the whole file holds after Close. A std::string, because some rows expect a zero byte,
  // which would end a C string.
  std::string bytes;
};

// Width is a minimum that blanks on the left fill up: 2 at width 10 gets nine, -5 at width 3 gets
// one because the sign counts, and 1234 at width 3 gets none and is not cut. The text row gives
// its length, 7, since its second byte is zero.
TEST(TextStreamWriteTest, BytesOfEachOperation) {
  const WriteCase cases[] = {
      {"integer 7, width 0", [](TextStream& s) { WriteInteger(s, 7, 0); }, "7"},
      {"integer 2, width 10", [](TextStream& s) { WriteInteger(s, 2, 10); }, "         2"},
      {"integer -5, width 3", [](TextStream& s) { WriteInteger(s, -5, 3); }, " -5"},
      {"integer 1234, width 3", [](TextStream& s) { WriteInteger(s, 1234, 3); }, "1234"},
      {"integer 0, width 1", [](TextStream& s) { WriteInteger(s, 0, 1); }, "0"},
      {"smallest integer", [](TextStream& s) { WriteInteger(s, INT32_MIN, 0); }, "-2147483648"},
      {"largest integer, width 12", [](TextStream& s) { WriteInteger(s, INT32_MAX, 12); }, "  2147483647"},
      {"field wider than the buffer", [](TextStream& s) { WriteInteger(s, 5, 300); }, std::string(299, ' ') + "5"},
      {"character a, width 2", [](TextStream& s) { WriteCharacter(s, 'a', 2); }, " a"},
      {"character a, width 0", [](TextStream& s) { WriteCharacter(s, 'a', 0); }, "a"},
      {"character a, width 1", [](TextStream& s) { WriteCharacter(s, 'a', 1); }, "a"},
      {"character 255, width 3", [](TextStream& s) { WriteCharacter(s, 255, 3); }, "  \xff"},
      {"character 0", [](TextStream& s) { WriteCharacter(s, 0, 0); }, std::string(1, '\0')},
      {"character 26", [](TextStream& s) { WriteCharacter(s, 26, 0); }, "\x1a"},
      {"line end", [](TextStream& s) { EndLine(s); }, "\r\n"},
      {"text is not translated",
       [](TextStream& s) { WriteText(s, std::string_view("a\0b\x1a\n\r\xff", 7)); },
       std::string("a\0b\x1a\n\r\xff", 7)},
      {"empty text", [](TextStream& s) { WriteText(s, ""); }, ""},
      {"a line of fields",
       [](TextStream& s) {
         WriteText(s, "n=");
         // The 3 becomes " 3". The real with 5 decimals is "0.50000", seven characters, so width 8
         // adds the one blank that parts the two fields.
         WriteInteger(s, 3, 2);
         WriteReal(s, 0.5L, 8, 5);
         EndLine(s);
       },
       "n= 3 0.50000\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    TextStream stream;
    CreateForWriting(stream, dir.File("out.txt"));
    c.write(stream);
    // Close must come before the read: it flushes the buffer and renames the temporary file, and
    // until then out.txt does not exist.
    Close(stream);
    EXPECT_EQ(dir.Read("out.txt"), c.bytes);
  }
}

// Many lines through the 128-byte buffer, then read back field by field.
TEST(TextStreamWriteTest, LinesThroughTheBufferReadBack) {
  ScratchDir dir;
  std::string expected;
  TextStream out;
  CreateForWriting(out, dir.File("lines.txt"));
  for (int i = 0; i < 500; ++i) {
    // Runs from -1000000 to 2951581, so the text has at most 8 characters. Width 9 then leaves at
    // least one blank, and the unsigned 9 - digits.size() below cannot wrap.
    std::int32_t value = i * 7919 - 1000000;
    WriteInteger(out, value, 9);
    WriteText(out, " line");
    EndLine(out);
    std::string digits = std::to_string(value);
    expected += std::string(9 - digits.size(), ' ') + digits + " line\r\n";
  }
  Close(out);
  // An ASSERT, because the loop below depends on these exact bytes: 500 lines of 9 + 5 + 2 = 16
  // bytes.
  ASSERT_EQ(dir.Read("lines.txt"), expected);

  TextStream in;
  OpenForReading(in, dir.File("lines.txt"));
  for (int i = 0; i < 500; ++i) {
    // AtEnd consumes the blanks that pad the next number. That does no harm here, as ReadInteger
    // would skip them too.
    ASSERT_FALSE(AtEnd(in));
    ASSERT_EQ(ReadInteger(in), i * 7919 - 1000000) << "line " << i;
    // ReadInteger leaves the blank that ended its token in the stream, so the rest of the line
    // still starts with it.
    ASSERT_EQ(ReadLine(in).view(), " line") << "line " << i;
  }
  EXPECT_TRUE(AtEnd(in));
  Close(in);
}

// CreateForWriting empties a file; opening an open stream closes it first,
// delivering what it holds.
TEST(TextStreamWriteTest, CreateEmptiesAndReopeningCloses) {
  ScratchDir dir;
  dir.Write("list.txt", "an old and longer content\r\n");
  TextStream stream;
  // The new content goes to a temporary file, so list.txt keeps its old bytes until the stream is
  // closed.
  CreateForWriting(stream, dir.File("list.txt"));
  WriteText(stream, "abc");
  // The stream is still writing, so this call closes it first. Without the flush and rename of
  // that Close, the open would find the old content.
  OpenForReading(stream, dir.File("list.txt"));
  EXPECT_EQ(ReadLine(stream).view(), "abc");
  EXPECT_TRUE(AtEnd(stream));
  Close(stream);
  EXPECT_EQ(dir.Read("list.txt"), "abc");
}

// ---- Reading ----

class TextFile {
 public:
  // A file that cannot be opened ends the whole test process through RunError, not just the
  // current test.
  explicit TextFile(const std::string& bytes) {
    dir_.Write("in.txt", bytes);
    OpenForReading(stream, dir_.File("in.txt"));
  }
  // Close raises kFileNotOpen on a closed stream and would end the process, so a test must leave
  // the stream open.
  ~TextFile() { Close(stream); }
  // A copy would hold the same handle, and both destructors would close it.
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The byte at the read position, for checks on where a read stopped.
  unsigned char Next() const { return stream.buffer[stream.position]; }

  TextStream stream;

 private:
  ScratchDir dir_;
};

TEST(TextStreamReadTest, NumberStopsBeforeTheLineEnd) {
  TextFile file("  12\r\nx");
  EXPECT_EQ(ReadInteger(file.stream), 12);
  EXPECT_EQ(file.Next(), '\r');
  // Only the CR LF is left of the first line, so this passes an empty rest and stops at x.
  SkipLine(file.stream);
  EXPECT_EQ(file.Next(), 'x');
  EXPECT_EQ(ReadLine(file.stream).view(), "x");

  TextFile real(" 1.5\r\nx");
  EXPECT_EQ(ReadReal(real.stream), 1.5L);
  EXPECT_EQ(real.Next(), '\r');
}

TEST(TextStreamReadTest, NumbersAcrossWhiteCharactersAndLines) {
  // The $ marks hexadecimal, so $10 reads as 16. The control characters 1 and 0 separate numbers
  // just as blanks do. The literal is split so that 7 and 8 do not join the escapes before them,
  // and the s suffix keeps the zero byte in the string.
  TextFile integers("1 -2\t$10\r\n\r\n+4\n5\r6\x01" "7\x00" "8"s);
  for (std::int32_t expected : {1, -2, 16, 4, 5, 6, 7, 8}) EXPECT_EQ(ReadInteger(integers.stream), expected);
  EXPECT_EQ(ReadInteger(integers.stream), 0);  // the end of the data

  TextFile reals("0.5 -1.5e2\r\n.5\n 1e3");
  for (long double expected : {0.5L, -150.0L, 0.5L, 1000.0L}) EXPECT_EQ(ReadReal(reals.stream), expected);
  EXPECT_EQ(ReadReal(reals.stream), 0.0L);
  EXPECT_EQ(PendingError, 0);
}

// A token is at most 32 characters for integers and 64 for reals; the rest
// begins the next token.
TEST(TextStreamReadTest, LongTokensSplit) {
  // Leading zeros count towards the limit: 30 of them and "12" make 32 characters, so "34" is left
  // for the next read. Taken as one token the text would give 1234.
  TextFile integers(std::string(30, '0') + "12" + "34\r\n");
  EXPECT_EQ(ReadInteger(integers.stream), 12);
  EXPECT_EQ(ReadInteger(integers.stream), 34);

  TextFile reals(std::string(63, '0') + "5" + "25\r\n");
  EXPECT_EQ(ReadReal(reals.stream), 5.0L);
  EXPECT_EQ(ReadReal(reals.stream), 25.0L);
}

// Shared by two tests: lines is what ReadLine returns from the start of the file in
// LinesAndLineEnds, but what remains after one SkipLine in SkipLinePassesOneLineEnd.
struct LinesCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
};

// Repeats a to z from the start, so a shorter result is a prefix of a longer one: Letters(300) cut
// to 255 characters equals Letters(255).
std::string Letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A line ends at CR, at CR LF (one line end) or at LF alone, and holds at
// most 255 characters; the rest of a longer line is passed over.
TEST(TextStreamReadTest, LinesAndLineEnds) {
  // A CR takes a directly following LF with it, but an LF takes nothing. So CR LF LF and LF CR are
  // both two line ends with an empty line between them. At exactly 255 characters only the line
  // end is left to pass; from 256 on, the surplus goes with it.
  const LinesCase cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"CR LF then LF", "a\r\n\nb", {"a", "", "b"}},
      {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF then CR", "a\n\rb", {"a", "", "b"}},
      {"two LF", "a\n\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"blanks are kept", "  a\tb  \r\n", {"  a\tb  "}},
      {"CR LF across a buffer refill", Letters(127) + "\r\ny", {Letters(127), "y"}},
      {"255 characters", Letters(255) + "\r\ny", {Letters(255), "y"}},
      {"256 characters", Letters(256) + "\r\ny", {Letters(255), "y"}},
      {"300 characters", Letters(300) + "\r\nnext\r\n", {Letters(255), "next"}},
      {"300 characters, LF", Letters(300) + "\nnext", {Letters(255), "next"}},
      {"300 characters, CR", Letters(300) + "\rnext", {Letters(255), "next"}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.label);
    TextFile file(c.bytes);
    // AtEnd must stay out of this loop: it consumes line ends as white characters and would
    // swallow expected empty lines, such as the middle one of "a\r\n\nb".
    for (const std::string& line : c.lines) EXPECT_EQ(ReadLine(file.stream).view(), line);
    EXPECT_EQ(ReadLine(file.stream).view(), "");
    EXPECT_TRUE(AtEnd(file.stream));
  }
}

// In the last row SkipLine takes the first CR, sees another CR instead of an LF and stops there.
// The CR LF that remains then reads as an empty line before def.
TEST(TextStreamReadTest, SkipLinePassesOneLineEnd) {
  const LinesCase cases[] = {
      {"CR LF", "abc\r\ndef", {"def"}},
      {"LF", "abc\ndef", {"def"}},
      {"CR", "abc\rdef", {"def"}},
      {"CR, CR LF", "abc\r\r\ndef", {"", "def"}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.label);
    TextFile file(c.bytes);
    SkipLine(file.stream);
    for (const std::string& line : c.lines) EXPECT_EQ(ReadLine(file.stream).view(), line);
  }
}

// A byte 26 ends the data for good: no read passes it.
TEST(TextStreamReadTest, Byte26EndsTheData) {
  // Peek reports the end at byte 26 without moving past it, so the position stays there and later
  // reads meet it again. The literal is split because b is a hexadecimal digit and would join the
  // escape.
  TextFile file("a\r\n\x1a" "b\r\n");
  EXPECT_EQ(ReadLine(file.stream).view(), "a");
  EXPECT_TRUE(AtEnd(file.stream));
  EXPECT_EQ(ReadLine(file.stream).view(), "");
  EXPECT_TRUE(AtEnd(file.stream));
  EXPECT_EQ(ReadInteger(file.stream), 0);
  EXPECT_EQ(ReadReal(file.stream), 0.0L);
  SkipLine(file.stream);
  EXPECT_EQ(ReadLine(file.stream).view(), "");

  // Byte 26 also ends a line that has no line end. Passing the rest of the line stops there too,
  // so cd and ef stay out of reach.
  TextFile in_line("ab\x1a" "cd\r\nef\r\n");
  EXPECT_EQ(ReadLine(in_line.stream).view(), "ab");
  EXPECT_EQ(ReadLine(in_line.stream).view(), "");
  EXPECT_TRUE(AtEnd(in_line.stream));

  // Byte 26 ends the token like a blank, but skipping white characters does not pass it, so the
  // second read finds an empty token and gives 0.
  TextFile numbers("12\x1a" "34");
  EXPECT_EQ(ReadInteger(numbers.stream), 12);
  EXPECT_EQ(ReadInteger(numbers.stream), 0);
  TextFile reals(" 2.5\x1a" "34");
  EXPECT_EQ(ReadReal(reals.stream), 2.5L);
  EXPECT_EQ(ReadReal(reals.stream), 0.0L);
  EXPECT_EQ(PendingError, 0);
}

// AtEnd passes over every white character (0 to 32 but 26) and answers at
// the first other byte.
TEST(TextStreamReadTest, AtEndConsumesWhiteCharacters) {
  std::string white;
  for (int c = 0; c <= 32; ++c)
    if (c != 26) white += static_cast<char>(c);

  // The leading white characters include CR and LF, so AtEnd crosses line ends to reach x. A
  // ReadLine without it would return the characters 0 to 9 as the first line.
  TextFile before(white + "x  y\r\n" + white);
  EXPECT_FALSE(AtEnd(before.stream));
  EXPECT_EQ(ReadLine(before.stream).view(), "x  y");
  EXPECT_TRUE(AtEnd(before.stream));

  TextFile blanks("   x");
  EXPECT_FALSE(AtEnd(blanks.stream));
  EXPECT_EQ(blanks.Next(), 'x');

  TextFile tail(" \t\r\n\r\n  \n");
  EXPECT_TRUE(AtEnd(tail.stream));
  // Asked again because the first call consumed everything: the answer must hold with nothing left
  // to skip.
  EXPECT_TRUE(AtEnd(tail.stream));

  TextFile mark("  \x1a  x");
  EXPECT_TRUE(AtEnd(mark.stream));
}

// At the end of the data reads give 0 or an empty line and raise nothing.
TEST(TextStreamReadTest, EndOfDataIsNoError) {
  // An empty file, and one of five white characters that the first read skips entirely. The size
  // in the trace, 0 or 5, tells them apart.
  for (const std::string& bytes : {std::string(), std::string(" \r\n\t ")}) {
    SCOPED_TRACE(bytes.size());
    TextFile file(bytes);
    EXPECT_EQ(ReadInteger(file.stream), 0);
    EXPECT_EQ(ReadReal(file.stream), 0.0L);
    SkipLine(file.stream);
    EXPECT_EQ(ReadLine(file.stream).view(), "");
    EXPECT_TRUE(AtEnd(file.stream));
    EXPECT_EQ(PendingError, 0);
  }
}

// ---- Byte files ----

TEST(ByteFileTest, Byte26IsOrdinary) {
  ScratchDir dir;
  dir.Write("sample.txt", "a\x1a" "b");
  ByteFile file;
  OpenForReading(file, dir.File("sample.txt"));
  // AtEnd of a byte file only compares the position with the size taken at opening. Unlike the one
  // for text streams it consumes nothing, so it can precede each read.
  for (unsigned char expected : {'a', '\x1a', 'b'}) {
    EXPECT_FALSE(AtEnd(file));
    EXPECT_EQ(ReadByte(file), expected);
  }
  EXPECT_TRUE(AtEnd(file));
  Close(file);
}

TEST(ByteFileTest, EmptyFileIsAtEndAtOnce) {
  ScratchDir dir;
  dir.Write("empty.txt", "");
  ByteFile file;
  OpenForReading(file, dir.File("empty.txt"));
  EXPECT_TRUE(AtEnd(file));
  Close(file);
}

// More bytes than one buffer of the file holds, every value among them.
TEST(ByteFileTest, ReadsEveryByteOfALargeFile) {
  ScratchDir dir;
  std::string bytes;
  // Since 7 is odd, any 256 bytes from a multiple of 256 hold every value once. The term i / 256
  // shifts each such run by one (byte 0 is 0, byte 256 is 1), so neighbouring runs differ and a
  // repeated or dropped one shows.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  dir.Write("large.bin", bytes);
  ByteFile file;
  OpenForReading(file, dir.File("large.bin"));
  std::string read;
  while (!AtEnd(file)) read += static_cast<char>(ReadByte(file));
  Close(file);
  EXPECT_EQ(read.size(), bytes.size());
  // Compared as a bool, so that a mismatch does not print both 70000-byte strings.
  EXPECT_TRUE(read == bytes);
}

// ---- Names ----

// A long name opens the file of that whole name, never one named by a
// part of it.
TEST(TextStreamNameTest, LongNameIsUsedWhole) {
  ScratchDir dir;
  const std::size_t kName = 85;
  const std::size_t kCut = 79;
  // Leaves room for the slash and at least one n. With a longer path the unsigned count in the
  // next statement could wrap to a huge number.
  if (dir.path().size() + 2 > kCut) GTEST_SKIP() << "temporary directory path too long: " << dir.path();
  // Fills the path up to 79 characters: a directory path of 20 gets a slash and 58 n. The two
  // names below add six characters each and differ only in those.
  std::string cut = dir.path() + "/" + std::string(kCut - dir.path().size() - 1, 'n');
  std::string name = cut + std::string(kName - kCut, 'a');
  std::string other = cut + std::string(kName - kCut, 'b');
  ASSERT_EQ(cut.size(), kCut);
  ASSERT_EQ(name.size(), kName);
  // Both files exist with different content, so the line read tells which of them was opened.
  test::WriteFile(cut, "cut\r\n");
  test::WriteFile(name, "whole\r\n");

  TextStream stream;
  OpenForReading(stream, name);
  EXPECT_EQ(ReadLine(stream).view(), "whole");
  Close(stream);

  ByteFile bytes;
  OpenForReading(bytes, name);
  EXPECT_EQ(ReadByte(bytes), 'w');
  Close(bytes);

  CreateForWriting(stream, other);
  WriteText(stream, "new");
  Close(stream);
  EXPECT_EQ(test::ReadFile(other), "new");
  // Had the create used only the first 79 characters, it would have replaced this file.
  EXPECT_EQ(test::ReadFile(cut), "cut\r\n");
}

// ---- Failed operations end the run with their code ----

// The run-time error message goes to standard output; the checks here are
// on the exit status only.
void SilenceStandardOutput() {
  // Redirects the descriptor itself, since RunError writes straight to it. This runs in the child
  // process of the death test, so the parent keeps its output. If the open fails the message
  // merely shows.
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
}

struct FailureCase {
  const char* label;
  // Serves as exit status too, because RunError exits with its code.
  int code;
  // Must end in the failing operation: an act that returns fails the death test.
  void (*act)(const ScratchDir&);
};

TEST(TextStreamDeathTest, FailedOperationsEndTheRun) {
  const FailureCase cases[] = {
      {"closing a stream twice", kFileNotOpen,
       [](const ScratchDir& d) {
         TextStream s;
         CreateForWriting(s, d.File("out.txt"));
         Close(s);
         Close(s);
       }},
      {"closing a stream never opened", kFileNotOpen,
       [](const ScratchDir&) {
         TextStream s;
         Close(s);
       }},
      {"closing a byte file twice", kFileNotOpen,
       [](const ScratchDir& d) {
         ByteFile f;
         OpenForReading(f, d.File("two.txt"));
         Close(f);
         Close(f);
       }},
      {"reading a byte past the end", kDiskReadError,
       [](const ScratchDir& d) {
         ByteFile f;
         OpenForReading(f, d.File("two.txt"));
         // The file holds two bytes, so the third read finds the position at the size and fails
         // before asking the system.
         ReadByte(f);
         ReadByte(f);
         ReadByte(f);
       }},
      {"reading a byte of an empty file", kDiskReadError,
       [](const ScratchDir& d) {
         ByteFile f;
         OpenForReading(f, d.File("empty.txt"));
         ReadByte(f);
       }},
      {"opening a missing file", kFileNotFound,
       [](const ScratchDir& d) {
         TextStream s;
         OpenForReading(s, d.File("missing.txt"));
       }},
      {"opening a missing byte file", kFileNotFound,
       [](const ScratchDir& d) {
         ByteFile f;
         OpenForReading(f, d.File("missing.txt"));
       }},
      {"opening in a missing directory", kPathNotFound,
       [](const ScratchDir& d) {
         TextStream s;
         // The system gives the same errno, ENOENT, for a missing folder as for a missing file,
         // yet the expected codes differ.
         OpenForReading(s, d.File("nowhere/in.txt"));
       }},
      {"creating in a missing directory", kPathNotFound,
       [](const ScratchDir& d) {
         TextStream s;
         CreateForWriting(s, d.File("nowhere/out.txt"));
       }},
      {"creating where a directory stands", kAccessDenied,
       [](const ScratchDir& d) {
         TextStream s;
         // Refused at creation, not at Close: the temporary file beside sub could be created, and
         // only the later rename would fail.
         CreateForWriting(s, d.File("sub"));
       }},
      {"integer token 12abc", kInvalidNumericFormat,
       [](const ScratchDir& d) {
         TextStream s;
         OpenForReading(s, d.File("numbers.txt"));
         ReadInteger(s);
         // A token ends only at a character of 32 or below, so 12abc is one bad token and not the
         // number 12 followed by abc.
         ReadInteger(s);
       }},
      {"integer token 2147483648", kInvalidNumericFormat,
       [](const ScratchDir& d) {
         TextStream s;
         OpenForReading(s, d.File("numbers.txt"));
         SkipLine(s);
         ReadInteger(s);
         // One more than the largest 32-bit integer, 2147483647.
         ReadInteger(s);
       }},
      {"real token 1e5000", kInvalidNumericFormat,
       [](const ScratchDir& d) {
         TextStream s;
         OpenForReading(s, d.File("numbers.txt"));
         SkipLine(s);
         SkipLine(s);
         ReadReal(s);
         // Well formed, but beyond the range of long double, whose largest value is about
         // 1.19e4932.
         ReadReal(s);
       }},
      {"real token abc", kInvalidNumericFormat,
       [](const ScratchDir& d) {
         TextStream s;
         OpenForReading(s, d.File("numbers.txt"));
         SkipLine(s);
         SkipLine(s);
         SkipLine(s);
         ReadReal(s);
         ReadReal(s);
       }},
      {"reading a stream open for writing", kNotOpenForInput,
       [](const ScratchDir& d) {
         TextStream s;
         CreateForWriting(s, d.File("out.txt"));
         // RunError removes the temporary file of the stream still being written, so this row
         // leaves no out.txt of its own.
         ReadLine(s);
       }},
      {"reading a closed stream", kNotOpenForInput,
       [](const ScratchDir&) {
         TextStream s;
         ReadInteger(s);
       }},
      {"end test on a closed stream", kNotOpenForInput,
       [](const ScratchDir&) {
         TextStream s;
         AtEnd(s);
       }},
      {"reading a closed byte file", kNotOpenForInput,
       [](const ScratchDir&) {
         ByteFile f;
         // ReadByte tests for an open file before it compares position and size, so this is not
         // reported as a read past the end.
         ReadByte(f);
       }},
      {"writing a stream open for reading", kNotOpenForOutput,
       [](const ScratchDir& d) {
         TextStream s;
         OpenForReading(s, d.File("two.txt"));
         WriteText(s, "x");
       }},
      {"ending a line of a closed stream", kNotOpenForOutput,
       [](const ScratchDir&) {
         TextStream s;
         EndLine(s);
       }},
  };
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the directory
  ScratchDir dir;
  dir.Write("two.txt", "ab");
  dir.Write("empty.txt", "");
  // Each line: a good number, then the bad token of one case.
  dir.Write("numbers.txt", "1 12abc\r\n2 2147483648\r\n3 1e5000\r\n4 abc\r\n");
  // Without this directory the create in the sub row would succeed and the child would not exit
  // with an error.
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The child leaves through _Exit, which runs no destructors, so dir is destroyed only in the
    // parent, after the last row. The empty pattern accepts any text on standard error.
    EXPECT_EXIT(
        {
          SilenceStandardOutput();
          c.act(dir);
        },
        ::testing::ExitedWithCode(c.code), "");
  }
}

}  // namespace
}  // namespace mirovant
