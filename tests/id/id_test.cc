// mirovant-id as a whole program: its answers against mirovant's on the
// same texts, its samples, formats, languages, exit statuses, and that it
// writes nothing. The languages are made here by mirovant from the training
// fixtures, so no figure of the shipped profiles is written into a test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace mirovant::test {
namespace {

const char* Id() { return MIROVANT_ID_BINARY; }

// The three answers of a report: language and score for the average, n = 1
// and n = 2.
struct Answer {
  std::string average_language, average, n1_language, n1, n2_language, n2;
  bool operator==(const Answer&) const = default;
};
void PrintTo(const Answer& a, std::ostream* os) {
  *os << a.average_language << "/" << a.average << " " << a.n1_language << "/" << a.n1 << " " << a.n2_language << "/"
      << a.n2;
}

// The language folder, made once for the suite: a profile per training
// fixture, made by mirovant, and the list.
class IdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    languages_ = new ScratchDir;
    std::string list;
    for (const char* name : {"czech", "english", "french", "german", "italian", "spanish"}) {
      std::string text = ReadFile(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + name + "-train.txt");
      languages_->Write(std::string(name) + ".txt", text);
      RunResult made = RunProgram(languages_->path(), {std::string(name) + ".txt"});
      ASSERT_EQ(made.status, 0) << made.out;
      std::string title(name);
      title[0] = static_cast<char>(title[0] - 'a' + 'A');
      list += title + " " + name + ".lng\r\n";
    }
    languages_->Write("mirovant.lst", list);
  }
  static void TearDownTestSuite() {
    delete languages_;
    languages_ = nullptr;
  }

  static std::string Languages() { return languages_->path(); }

  // mirovant's answer for a file holding the text, run in the language
  // folder with the text outside it.
  static Answer Legacy(const std::string& text) {
    ScratchDir dir;
    dir.Write("sample.txt", text);
    RunResult run = RunProgram(Languages(), {dir.File("sample.txt")});
    std::smatch m;
    static const std::regex report(
        " correlation \\[n = 1\\] = +(\\S+) identified as ([^\r]*)\r\n"
        " correlation \\[n = 2\\] = +(\\S+) identified as ([^\r]*)\r\n"
        " geometrical average = +(\\S+) identified as ([^\r]*)\r\n");
    if (!std::regex_search(run.out, m, report)) return {"no report", run.out, "", "", "", ""};
    return {m[6], m[5], m[2], m[1], m[4], m[3]};
  }

  static CapturedRun Run(const std::vector<std::string>& args, const std::string& input = {},
                         std::vector<std::string> environment = {}) {
    std::vector<std::string> argv{Id()};
    argv.insert(argv.end(), args.begin(), args.end());
    environment.push_back("MIROVANT_LANGUAGES=" + Languages());
    return RunCapturing(languages_->path(), argv, input, environment);
  }

  static ScratchDir* languages_;
};
ScratchDir* IdTest::languages_ = nullptr;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The --all TSV line's answer.
Answer FromTsv(const std::string& line) {
  std::vector<std::string> f = Fields(line);
  if (f.size() < 7) return {"bad line", line, "", "", "", ""};
  return {f[1], f[2], f[3], f[4], f[5], f[6]};
}

// Texts of different kinds: the fixtures' samples, a text with empty lines
// and lines of more than 255 bytes (which mirovant's console would cut),
// control bytes and a byte 26, and a single letter.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const char* name : {"czech", "english", "french", "german", "italian", "spanish"})
    texts.push_back(ReadFile(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + name + "-sample.txt"));
  texts.push_back("Der erste Absatz.\n\nUnd der zweite, nach einer leeren Zeile.\n" + std::string(300, 'x') + " und\n");
  texts.push_back("tab\there\x1a" "after the end-of-text byte\r\nline\rend");
  texts.push_back("a");
  return texts;
}

std::string TextName(std::size_t i) {
  std::string name = std::to_string(i);
  name.insert(0, "text");
  return name;
}

TEST_F(IdTest, FilesAndStandardInputGiveMirovantsAnswers) {
  ScratchDir dir;
  std::vector<std::string> args{"--all"};
  std::vector<std::string> texts = Texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    dir.Write(TextName(i), texts[i]);
    args.push_back(dir.File(TextName(i)));
  }
  CapturedRun files = Run(args);
  ASSERT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(files.err, "");
  std::vector<std::string> lines = Lines(files.out);
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(Fields(lines[i])[0], dir.File(TextName(i)));
    EXPECT_EQ(FromTsv(lines[i]), Legacy(texts[i])) << "text " << i;
    // The whole of standard input is one sample, "-" as well as no file.
    for (const auto& stdin_args : {std::vector<std::string>{"--all"}, std::vector<std::string>{"--all", "-"}}) {
      CapturedRun piped = Run(stdin_args, texts[i]);
      ASSERT_EQ(piped.status, 0) << piped.err;
      ASSERT_EQ(Lines(piped.out).size(), 1u);
      EXPECT_EQ(Fields(piped.out)[0], "-");
      EXPECT_EQ(FromTsv(Lines(piped.out)[0]), Legacy(texts[i])) << "text " << i << " on standard input";
    }
  }
}

TEST_F(IdTest, EveryLineIsASample) {
  // Line ends LF and CR LF; the last line has none; a CR alone stays in
  // its line.
  std::vector<std::string> samples = {"Le petit village au bord de la rivière.", "Das kleine Dorf am Fluss",
                                      "a\rb c", "The river and the old stone bridge"};
  std::string input = samples[0] + "\n" + samples[1] + "\r\n" + samples[2] + "\n" + samples[3];
  for (const char* jobs : {"1", "3"}) {
    CapturedRun run = Run({"--lines", "--all", "-j", jobs}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(Fields(lines[i])[0], std::to_string(i + 1));
      EXPECT_EQ(FromTsv(lines[i]), Legacy(samples[i])) << "line " << i + 1;
    }
  }
}

// UTF-8 text in UTF-16 or UTF-32 of either byte order, after its mark.
std::string Encoded(const std::string& utf8, int unit_bytes, bool big) {
  std::string out =
      unit_bytes == 2 ? (big ? "\xFE\xFF" : "\xFF\xFE") : std::string(big ? "\0\0\xFE\xFF" : "\xFF\xFE\0\0", 4);
  auto put = [&](char32_t unit) {
    for (int k = 0; k < unit_bytes; ++k) {
      const int shift = 8 * (big ? unit_bytes - 1 - k : k);
      out += static_cast<char>((unit >> shift) & 0xFF);
    }
  };
  for (std::size_t i = 0; i < utf8.size();) {
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[k])); };
    const char32_t lead = byte(i);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(i + k) & 0x3F);
    i += length;
    if (unit_bytes == 2 && c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// Lines in UTF-16 or UTF-32 with a mark: every line decoded, a row each,
// the answers those of the same lines in UTF-8.
TEST_F(IdTest, LinesInUtf16AndUtf32) {
  const std::string input =
      "Le petit village au bord de la rivière, près du vieux pont.\r\n"
      "Das kleine Dorf am Fluss, bei der alten Brücke.\n\n"
      "The river and the old stone bridge by the village \xF0\x9F\x98\x80\n";
  CapturedRun utf8 = Run({"--lines", "--all"}, input);
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  ASSERT_EQ(Lines(utf8.out).size(), 4u);
  for (int unit_bytes : {2, 4}) {
    for (bool big : {false, true}) {
      CapturedRun run = Run({"--lines", "--all"}, Encoded(input, unit_bytes, big));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, utf8.out) << "UTF-" << 8 * unit_bytes << (big ? "BE" : "LE");
    }
  }
}

TEST_F(IdTest, ResultsKeepInputOrderOnManyThreads) {
  std::vector<std::string> texts = Texts();
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    const std::string& t = texts[static_cast<std::size_t>(i) % 6];
    input += t.substr(static_cast<std::size_t>(i) % 40, 60 + i % 50) + "\n";
  }
  CapturedRun one = Run({"--lines", "-j1"}, input);
  CapturedRun many = Run({"--lines", "-j8"}, input);
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(Lines(one.out).size(), 3000u);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(Fields(Lines(one.out)[2999])[0], "3000");
}

TEST_F(IdTest, FormatsOfAResult) {
  ScratchDir dir;
  std::string text = Texts()[1];
  dir.Write("e.txt", text);
  Answer a = Legacy(text);
  const std::string file = dir.File("e.txt");

  // The fixture languages have no codes: "und".
  CapturedRun tsv = Run({file});
  const std::string row = file + "\t" + a.average_language + "\t" + a.average + "\tund\t";
  EXPECT_TRUE(tsv.out == row + "reliable\n" || tsv.out == row + "unreliable\n") << tsv.out;
  CapturedRun json = Run({"--format", "json", file});
  const std::string head = "{\"sample\": \"" + file + "\", \"language\": \"" + a.average_language +
                           "\", \"code\": \"und\", \"tag\": \"und\", \"score\": " + a.average + ", \"reliable\": ";
  const std::string tail = ", \"method\": \"profile\", \"n1\": {\"language\": \"" + a.n1_language +
                           "\", \"code\": \"und\", \"tag\": \"und\", \"score\": " + a.n1 +
                           "}, \"n2\": {\"language\": \"" + a.n2_language +
                           "\", \"code\": \"und\", \"tag\": \"und\", \"score\": " + a.n2 + "}}\n";
  EXPECT_TRUE(json.out == head + "true" + tail || json.out == head + "false" + tail) << json.out;
  CapturedRun lines = Run({"--format=json", "--lines"}, text.substr(0, text.find('\n')) + "\n");
  EXPECT_EQ(lines.out.rfind("{\"sample\": 1, \"language\": ", 0), 0u) << lines.out;
  CapturedRun named = Run({"--format=json", "--lines", file});
  EXPECT_EQ(named.out.rfind("{\"sample\": 1, \"file\": \"" + file + "\", \"language\": ", 0), 0u) << named.out;
}

TEST_F(IdTest, JsonStringsAreEscaped) {
  ScratchDir dir;
  const std::string name = "quote\"back\\slash\ttab\xff.txt";
  dir.Write(name, Texts()[1]);
  CapturedRun run = Run({"--format", "json", dir.File(name)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("quote\\\"back\\\\slash\\u0009tab\xEF\xBF\xBD.txt\""), std::string::npos) << run.out;
  CapturedRun tsv = Run({dir.File(name)});
  EXPECT_EQ(Fields(tsv.out)[0], dir.File("quote\"back\\\\slash\\ttab\xff.txt"));
}

TEST_F(IdTest, FilesFromAList) {
  ScratchDir dir;
  std::vector<std::string> texts = Texts();
  for (std::size_t i = 0; i < 3; ++i) dir.Write(TextName(i), texts[i]);
  dir.Write("list", dir.File(TextName(1)) + "\n\n" + dir.File(TextName(2)) + "\n");
  CapturedRun direct = Run({dir.File(TextName(0)), dir.File(TextName(1)), dir.File(TextName(2))});
  ASSERT_EQ(Lines(direct.out).size(), 3u);
  // The command line's files first, then the list's in order.
  CapturedRun listed = Run({"--files-from", dir.File("list"), dir.File(TextName(0))});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, direct.out);
  CapturedRun piped = Run({"--files-from", "-", dir.File(TextName(0))}, ReadFile(dir.File("list")));
  EXPECT_EQ(piped.out, direct.out);
  CapturedRun both = Run({"--files-from", "-", "-"}, "x");
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err, "mirovant-id: standard input cannot be both the list of files and a sample\n");
  CapturedRun missing = Run({"--files-from", dir.File("nolist")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "mirovant-id: " + dir.File("nolist") + ": No such file or directory\n");
  // A list written on Windows names the same files.
  CapturedRun crlf = Run({"--files-from", "-", dir.File(TextName(0))},
                         dir.File(TextName(1)) + "\r\n\r\n" + dir.File(TextName(2)) + "\r\n");
  EXPECT_EQ(crlf.status, 0) << crlf.err;
  EXPECT_EQ(crlf.out, direct.out);
  // Standard input named in a list that it is, or a second time.
  dir.Write("twice", "-\n-\n");
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--files-from", "-"}, "mirovant-id: standard input cannot be both the list of files and a sample\n"},
      {{"--files-from", dir.File("twice")}, "mirovant-id: standard input (-) can be named only once\n"},
      {{"--files-from", dir.File("twice"), "-"}, "mirovant-id: standard input (-) can be named only once\n"},
  };
  for (const auto& [args, message] : refused) {
    CapturedRun run = Run(args, dir.File(TextName(1)) + "\n-\n");
    EXPECT_EQ(run.status, 2) << args[1];
    EXPECT_EQ(run.err, message) << args[1];
  }
}

// A list is read as its names are needed: the first file is answered
// while the list is still being written (here the list goes on once that
// row is out, or after 10 s, and the row of a.txt must come before b.txt
// is named); an endless name is refused in bounded memory.
TEST_F(IdTest, FilesFromAListAsItComes) {
  ScratchDir dir;
  dir.Write("a.txt", Texts()[1]);
  dir.Write("b.txt", Texts()[2]);
  CapturedRun run =
      RunCapturing(dir.path(),
                   {"/bin/sh", "-c",
                    "mkfifo rows && { cat rows > got & } && "
                    "{ echo a.txt; t=0; until [ -s got ] || [ $t = 200 ]; do sleep 0.05; t=$((t + 1)); done;"
                    " [ -s got ] || : > late; echo b.txt; } | timeout 30 \"$0\" --files-from - > rows;"
                    " status=$?; wait; cat got; [ ! -e late ] || echo 'no row before the list ended'; exit $status",
                    Id()},
                   "", {"MIROVANT_LANGUAGES=" + Languages()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 2u) << run.out;
  EXPECT_EQ(Fields(rows[0])[0], "a.txt");
  EXPECT_EQ(Fields(rows[1])[0], "b.txt");
}

TEST_F(IdTest, EndlessNameInAListEndsInAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit does not suit AddressSanitizer";
#else
  ScratchDir dir;
  for (const char* list : {"/dev/zero", "-"}) {
    CapturedRun endless = RunCapturing(
        dir.path(),
        {"/bin/sh", "-c", std::string("ulimit -v 300000; exec \"$0\" --files-from ") + list + " < /dev/zero", Id()}, "",
        {"MIROVANT_LANGUAGES=" + Languages()});
    EXPECT_EQ(endless.status, 2) << list;
    EXPECT_EQ(endless.err, std::string("mirovant-id: ") + list + ": a name longer than 4096 bytes\n") << list;
    EXPECT_EQ(endless.out, "") << list;
  }
#endif
}

// Failed samples: a row of "und" each, in its place; the run goes on, the
// failure is reported, the status is 1. A line with nothing to identify is
// a row of "und" too, and no failure.
TEST_F(IdTest, FailedSamplesAndTheRunGoesOn) {
  ScratchDir dir;
  dir.Write("good.txt", Texts()[0]);
  dir.Write("empty.txt", " \r\n\t");
  std::filesystem::create_directory(dir.File("folder"));
  const std::vector<std::string> args{dir.File("missing.txt"), dir.File("empty.txt"), dir.File("folder"),
                                      dir.File("good.txt")};
  CapturedRun tsv = Run(args);
  EXPECT_EQ(tsv.status, 1);
  std::vector<std::string> rows = Lines(tsv.out);
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i], args[i] + "\tund\t0.00000\tund\tunreliable");
  EXPECT_EQ(Fields(rows[3])[0], dir.File("good.txt"));
  EXPECT_NE(Fields(rows[3])[1], "und");
  EXPECT_NE(tsv.err.find("mirovant-id: " + dir.File("missing.txt") + ": No such file or directory\n"), std::string::npos)
      << tsv.err;
  EXPECT_NE(tsv.err.find(dir.File("empty.txt") + ": no text to identify"), std::string::npos) << tsv.err;
  EXPECT_NE(tsv.err.find(dir.File("folder") + ": Is a directory"), std::string::npos) << tsv.err;

  std::vector<std::string> json_args{"--format", "json"};
  json_args.insert(json_args.end(), args.begin(), args.end());
  CapturedRun json = Run(json_args);
  EXPECT_EQ(json.status, 1);
  std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 4u);
  const std::string und = "\"language\": \"und\", \"code\": \"und\", \"tag\": \"und\", \"score\": 0.00000, "
                          "\"reliable\": false, \"method\": \"profile\", ";
  EXPECT_EQ(lines[0], "{\"sample\": \"" + dir.File("missing.txt") + "\", " + und +
                          "\"error\": \"No such file or directory\", \"status\": 2}");
  EXPECT_EQ(lines[1], "{\"sample\": \"" + dir.File("empty.txt") + "\", " + und +
                          "\"error\": \"no text to identify (fewer than 2 data points)\", \"status\": 1}");
  EXPECT_EQ(lines[2], "{\"sample\": \"" + dir.File("folder") + "\", " + und +
                          "\"error\": \"Is a directory\", \"status\": 5}");
  EXPECT_NE(lines[3].find("\"language\": "), std::string::npos);
  EXPECT_EQ(lines[3].find("\"error\""), std::string::npos);

  // Lines with nothing to identify: rows of "und" in their places, quietly,
  // and the run has not failed (a corpus has empty lines).
  struct LineCase {
    std::vector<std::string> args;
    std::string rows;  // the rows of the lines, without the answers of the lines with text
  };
  const std::string input = "Das Dorf am Fluss\n\n \t \nDer Fluss\n";
  for (const LineCase& c : std::vector<LineCase>{
           {{"--lines"}, "1 2\tund\t0.00000\tund\tunreliable 3\tund\t0.00000\tund\tunreliable 4"},
           {{"--lines", "--all"}, "1 2\tund\t0.00000\tund\t0.00000\tund\t0.00000\tund\tunreliable "
                                  "3\tund\t0.00000\tund\t0.00000\tund\t0.00000\tund\tunreliable 4"}}) {
    CapturedRun blank = Run(c.args, input);
    EXPECT_EQ(blank.status, 0) << blank.err;
    EXPECT_EQ(blank.err, "");
    std::vector<std::string> got = Lines(blank.out);
    ASSERT_EQ(got.size(), 4u) << blank.out;
    std::string shown;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const bool text = i == 0 || i == 3;
      shown += (i ? " " : "") + (text ? Fields(got[i])[0] : got[i]);
      if (text) {
        EXPECT_NE(Fields(got[i])[1], "und") << got[i];
      }
    }
    EXPECT_EQ(shown, c.rows);
  }
  // Digits and signs alone give no language a score above 0: und too.
  EXPECT_EQ(Fields(Run({"--lines"}, "123 456 !!!\n").out)[1], "und");
  CapturedRun blank_json = Run({"--lines", "--format", "json"}, input);
  EXPECT_EQ(blank_json.status, 0);
  ASSERT_EQ(Lines(blank_json.out).size(), 4u);
  EXPECT_EQ(Lines(blank_json.out)[1], "{\"sample\": 2, " + und +
                                          "\"error\": \"no text to identify (fewer than 2 data points)\", \"status\": 1}");
}

// A text too large for the counts is identified from its beginning, as
// mirovant identifies that beginning, and the result says so.
TEST_F(IdTest, TooLargeTextIsCutAndMarked) {
  struct Case {
    std::string text;
    std::size_t used;  // the beginning mirovant takes whole
  };
  std::string words;
  for (int i = 0; i < 65535; ++i) words += "a ";  // the blank's count fills first
  const Case cases[] = {
      // The 65536th letter a is refused; the 65535 before it and the
      // closing blank fit.
      {std::string(65536, 'a') + " bc", 65535},
      // The blank's count is full when "b" ends: back to the last blank.
      {words + "bb cc", 2 * 65535},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("big.txt", c.text);
    CapturedRun run = Run({"--all", dir.File("big.txt")});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u);
    std::vector<std::string> f = Fields(Lines(run.out)[0]);
    ASSERT_EQ(f.size(), 10u) << run.out;
    EXPECT_EQ(f[9], "truncated:" + std::to_string(c.used));
    EXPECT_EQ(FromTsv(Lines(run.out)[0]), Legacy(c.text.substr(0, c.used)));
    EXPECT_NE(run.err.find("identified from its first " + std::to_string(c.used) + " bytes"), std::string::npos);
    CapturedRun json = Run({"--format", "json", dir.File("big.txt")});
    EXPECT_NE(json.out.find(", \"truncated\": true, \"used_bytes\": " + std::to_string(c.used) + "}"),
              std::string::npos);
  }
}

// Read-only folders are fine, and nothing is written: no data series, no
// profile, no list, even where a file of those names stands.
TEST_F(IdTest, WritesNothing) {
  ScratchDir dir;
  dir.Write("report.txt", Texts()[2]);
  dir.Write("report.dat", "mine");
  auto listing = [](const std::string& path) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
  };
  const auto before = listing(dir.path());
  const auto languages_before = listing(Languages());
  ::chmod(dir.path().c_str(), 0555);
  ScratchDir empty;  // a current folder without a list
  CapturedRun run = RunCapturing(empty.path(), {Id(), "--languages", Languages(), dir.File("report.txt")});
  CapturedRun piped = RunCapturing(dir.path(), {Id(), "--languages", Languages()}, Texts()[2]);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(listing(dir.path()), before);
  EXPECT_EQ(listing(Languages()), languages_before);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST_F(IdTest, WhereTheLanguagesComeFrom) {
  ScratchDir elsewhere;
  const std::string expected_list = [] {
    std::string out;
    for (const char* name : {"Czech\tczech", "English\tenglish", "French\tfrench", "German\tgerman",
                             "Italian\titalian", "Spanish\tspanish"}) {
      std::string line(name);
      std::size_t tab = line.find('\t');
      out += line.substr(0, tab) + "\tund\t" + Languages() + "/" + line.substr(tab + 1) + ".lng\n";
    }
    return out;
  }();
  // The option, then the variable.
  CapturedRun option = RunCapturing(elsewhere.path(), {Id(), "--list-languages", "--languages", Languages()}, {},
                                    {"MIROVANT_LANGUAGES=/nonexistent"});
  EXPECT_EQ(option.status, 0) << option.err;
  EXPECT_EQ(option.out, expected_list);
  CapturedRun variable =
      RunCapturing(elsewhere.path(), {Id(), "--list-languages"}, {}, {"MIROVANT_LANGUAGES=" + Languages()});
  EXPECT_EQ(variable.out, expected_list);
  // Run from the build, the source tree's languages.
  CapturedRun built = RunCapturing(elsewhere.path(), {Id(), "--list-languages"}, {}, {"MIROVANT_LANGUAGES"});
  CapturedRun source = RunCapturing(elsewhere.path(),
                                    {Id(), "--list-languages", "--languages", MIROVANT_SOURCE_DIR "/languages"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, source.out);
  EXPECT_GT(Lines(built.out).size(), 10u);

  // A folder without a list, a list naming nothing that exists, a profile
  // that is not one: unusable languages, status 2.
  ScratchDir bad;
  CapturedRun no_list = RunCapturing(elsewhere.path(), {Id(), "--languages", bad.path()});
  EXPECT_EQ(no_list.status, 2);
  EXPECT_EQ(no_list.err, "mirovant-id: " + bad.path() + ": no mirovant.lst in this folder\n");
  bad.Write("mirovant.lst", "% nothing\r\nGhost ghost.lng\r\n");
  CapturedRun nothing = RunCapturing(elsewhere.path(), {Id(), "--languages", bad.path()});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_NE(nothing.err.find("ghost.lng: listed for 'Ghost' but missing; skipped"), std::string::npos) << nothing.err;
  EXPECT_NE(nothing.err.find("no profile listed that exists"), std::string::npos) << nothing.err;
  bad.Write("mirovant.lst", "Broken broken.lng\r\n");
  std::string broken_profile;
  for (int i = 0; i < 15; ++i) broken_profile += "% header\r\n";
  bad.Write("broken.lng", broken_profile + " 32  3O\r\n");
  CapturedRun broken = RunCapturing(elsewhere.path(), {Id(), "--languages", bad.path()}, "text");
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err, "mirovant-id: " + bad.path() + "/broken.lng: not a profile file (run-time error 106)\n");
  EXPECT_EQ(broken.out, "");

  // A profile cut short reads as mirovant reads it, its missing values 0,
  // and is reported; a whole one, even without its last line end, is not.
  const std::string english = ReadFile(Languages() + "/english.lng");
  const std::string french = ReadFile(Languages() + "/french.lng");
  ASSERT_EQ(french.substr(french.size() - 2), "\r\n");
  bad.Write("mirovant.lst", "English english.lng\r\nFrench french.lng\r\n");
  bad.Write("english.lng", english);
  bad.Write("french.lng", french.substr(0, french.size() - 2));
  const std::string text = ReadFile(MIROVANT_SOURCE_DIR "/tests/identify/fixtures/french-sample.txt");
  CapturedRun whole = RunCapturing(elsewhere.path(), {Id(), "--languages", bad.path()}, text);
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(Lines(whole.out)[0].substr(0, 9), "-\tFrench\t") << whole.out;
  for (std::size_t cut : {std::size_t{0}, french.find("% root of autocorrelation for n=2"), french.size() / 2}) {
    bad.Write("french.lng", french.substr(0, cut));
    CapturedRun short_profile = RunCapturing(elsewhere.path(), {Id(), "--languages", bad.path()}, text);
    EXPECT_EQ(short_profile.status, 0) << short_profile.err;
    EXPECT_EQ(short_profile.err, "mirovant-id: " + bad.path() +
                                     "/french.lng: ends before the last line of a profile; its missing values read as 0\n");
    EXPECT_EQ(Lines(short_profile.out)[0].substr(0, 10), "-\tEnglish\t") << cut << "\n" << short_profile.out;
  }
}

// Installed under a prefix chosen at install time, the program finds its
// languages beside itself, with its manual page.
TEST_F(IdTest, InstalledProgramFindsItsLanguages) {
  ScratchDir prefix;
  const std::string install = std::string("\"") + MIROVANT_CMAKE_COMMAND + "\" --install \"" + MIROVANT_BUILD_DIR +
                              "\" --prefix \"" + prefix.path() + "\" > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  EXPECT_TRUE(std::filesystem::exists(prefix.File("share/man/man1/mirovant-id.1")));
  ScratchDir elsewhere;
  CapturedRun installed =
      RunCapturing(elsewhere.path(), {prefix.File("bin/mirovant-id"), "--list-languages"}, {}, {"MIROVANT_LANGUAGES"});
  EXPECT_EQ(installed.status, 0) << installed.err;
  std::vector<std::string> lines = Lines(installed.out);
  ASSERT_GT(lines.size(), 10u);
  const std::string folder = prefix.File("bin/../share/mirovant/languages/");
  EXPECT_EQ(Fields(lines[0])[2].rfind(folder, 0), 0u) << lines[0];
  CapturedRun text = RunCapturing(elsewhere.path(), {prefix.File("bin/mirovant-id")},
                                  ReadFile(MIROVANT_SOURCE_DIR "/examples/sample.txt"), {"MIROVANT_LANGUAGES"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(Lines(text.out).size(), 1u);
}

// mirovant's geometrical average for each language of its report, in list
// order, for a file holding the text, run in the folder given.
std::vector<std::pair<std::string, std::string>> LegacyAverages(const std::string& folder, const std::string& text) {
  ScratchDir dir;
  dir.Write("sample.txt", text);
  RunResult run = RunProgram(folder, {dir.File("sample.txt")});
  std::vector<std::pair<std::string, std::string>> averages;
  static const std::regex block("([^\r\n]*):\r\n correlation \\[n = 1\\] = +\\S+\r\n"
                                " correlation \\[n = 2\\] = +\\S+\r\n geometrical average = +(\\S+)\r\n");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), block), end; it != end; ++it)
    averages.emplace_back((*it)[1], (*it)[2]);
  return averages;
}

// Codes come from codes.tsv beside the list; --only and --ignore take names
// or codes, and --only gives mirovant's answer for a list of just those.
TEST_F(IdTest, CodesAndTheLanguagesScored) {
  ScratchDir folder;
  std::string list;
  for (const char* name : {"czech", "english", "french", "german", "italian", "spanish"}) {
    std::string title(name);
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    list += title + " " + Languages() + "/" + name + ".lng\r\n";
  }
  folder.Write("mirovant.lst", list);
  folder.Write("codes.tsv", "% code and name\nces\tCzech\neng\tEnglish\nfra\tFrench\ndeu\tGerman\nspa\tSpanish\n");
  auto id = [&](std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {Id(), "--languages", folder.path()});
    return RunCapturing(folder.path(), args, input);
  };
  const std::string text = Texts()[3];  // the German sample

  CapturedRun listed = id({"--list-languages"});
  EXPECT_NE(listed.out.find("German\tdeu\t"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Italian\tund\t"), std::string::npos) << listed.out;
  CapturedRun json = id({"--format", "json"}, text);
  EXPECT_NE(json.out.find("\"language\": \"German\", \"code\": \"deu\""), std::string::npos) << json.out;
  CapturedRun tsv = id({"--all"}, text);
  ASSERT_GE(Fields(tsv.out).size(), 9u);
  EXPECT_EQ(Fields(tsv.out)[7], "deu");

  // --only by names and codes against mirovant with a list of just those.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> kept;  // profile names, in list order
  };
  const Case cases[] = {
      {{"--only", "fra,Italian"}, {"french", "italian"}},
      {{"--only", "ENG", "--only", "spanish"}, {"english", "spanish"}},
      {{"--ignore", "deu,ces"}, {"english", "french", "italian", "spanish"}},
      {{"--only", "deu,fra,italian", "--ignore", "German"}, {"french", "italian"}},
  };
  for (const Case& c : cases) {
    ScratchDir subset;
    std::string sub_list;
    for (const std::string& name : c.kept) sub_list += "L " + Languages() + "/" + name + ".lng\r\n";
    subset.Write("mirovant.lst", sub_list);
    ScratchDir dir;
    dir.Write("s.txt", text);
    RunResult legacy = RunProgram(subset.path(), {dir.File("s.txt")});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(legacy.out, m, std::regex(" geometrical average = +(\\S+) identified as")));
    std::vector<std::string> args = c.args;
    args.push_back("--all");
    CapturedRun run = id(args, text);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_GE(Fields(run.out).size(), 3u) << run.out;
    EXPECT_EQ(Fields(run.out)[2], std::string(m[1])) << c.args[1];
    CapturedRun listed_subset = id([&] {
      std::vector<std::string> a = c.args;
      a.push_back("--list-languages");
      return a;
    }());
    EXPECT_EQ(Lines(listed_subset.out).size(), c.kept.size()) << listed_subset.out;
  }

  CapturedRun unknown = id({"--only", "fra,klingon"}, text);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "mirovant-id: unknown language 'klingon' (see --list-languages)\n");
  CapturedRun none = id({"--only", "fra", "--ignore", "French"}, text);
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no language left to score"), std::string::npos) << none.err;
  CapturedRun empty_list = id({"--only", "fra,,deu"}, text);
  EXPECT_EQ(empty_list.status, 2);
}

// --top K: the K best languages by the average, best first, with the
// averages mirovant prints for them.
TEST_F(IdTest, TopCandidates) {
  const std::string text = Texts()[4];  // the Italian sample
  auto averages = LegacyAverages(Languages(), text);
  ASSERT_EQ(averages.size(), 6u);
  std::stable_sort(averages.begin(), averages.end(), [](const auto& a, const auto& b) {
    return std::stold(a.second) > std::stold(b.second);
  });
  CapturedRun json = Run({"--format", "json", "--top", "3"}, text);
  ASSERT_EQ(json.status, 0) << json.err;
  std::string expected = ", \"candidates\": [";
  for (int k = 0; k < 3; ++k) {
    expected += (k ? ", " : "") + std::string("{\"language\": \"") + averages[static_cast<std::size_t>(k)].first +
                "\", \"code\": \"und\", \"tag\": \"und\", \"score\": " + averages[static_cast<std::size_t>(k)].second + "}";
  }
  expected += "]}";
  EXPECT_NE(json.out.find(expected), std::string::npos) << json.out << "\n" << expected;
  CapturedRun tsv = Run({"--top", "8"}, text);  // more than there are: all six
  std::vector<std::string> f = Fields(Lines(tsv.out)[0]);
  ASSERT_EQ(f.size(), 5u + 3 * 6) << tsv.out;
  EXPECT_EQ(f[5], f[1]);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(f[5 + 3 * k], averages[k].first);
    EXPECT_EQ(f[7 + 3 * k], averages[k].second);
  }
  CapturedRun bad = Run({"--top", "0"}, text);
  EXPECT_EQ(bad.status, 2);
}

// The answer becomes "und" below --min-score, or when not reliable with
// --reliable-only; without them it stays mirovant's.
TEST_F(IdTest, MinScoreAndReliableOnly) {
  const std::string text = Texts()[1];
  Answer a = Legacy(text);
  auto answer = [&](std::vector<std::string> args, const std::string& input) {
    args.push_back("--all");
    return Fields(Lines(Run(args, input).out).at(0));
  };
  EXPECT_EQ(answer({"--min-score", "0"}, text)[1], a.average_language);
  // The bar compares with the exact score, of which the five decimals are
  // rounded: just below them it passes, just above it does not.
  EXPECT_EQ(answer({"--min-score", std::to_string(std::stod(a.average) - 1e-5)}, text)[1], a.average_language);
  EXPECT_EQ(answer({"--min-score", std::to_string(std::stod(a.average) + 1e-5)}, text)[1], "und");
  std::vector<std::string> under = answer({"--min-score", "1.5"}, text);
  // An answer given as und is no answer: score 0, not reliable; the
  // profiles' measures stay.
  EXPECT_EQ(under, (std::vector<std::string>{under[0], "und", "0.00000", a.n1_language, a.n1, a.n2_language, a.n2,
                                             "und", "unreliable"}));
  std::vector<std::string> json = {"--min-score", "1.5", "--format", "json"};
  EXPECT_NE(Run(json, text)
                .out.find("\"language\": \"und\", \"code\": \"und\", \"tag\": \"und\", \"score\": "
                          "0.00000, \"reliable\": false"),
            std::string::npos)
      << Run(json, text).out;
  // Random bytes are never reliable: --reliable-only gives und.
  std::string noise;
  std::uint32_t state = 7;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  std::vector<std::string> random = answer({"--reliable-only"}, noise);
  EXPECT_EQ(random[8], "unreliable");
  EXPECT_EQ(random[1], "und");
  EXPECT_EQ(Run({"--min-score", "x"}, text).status, 2);
}

// Against the shipped languages, by either method: the README's example is
// reliable; random bytes, a binary, short words and a script no listed
// language uses are not.
class ReliableByMethod : public IdTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReliableByMethod, OnTextNotOnTheRest) {
  auto reliable = [this](const std::string& input) {
    CapturedRun run =
        RunCapturing("/", {Id(), "--languages", MIROVANT_SOURCE_DIR "/languages", "--method", GetParam(), "--all"}, input);
    std::vector<std::string> f = Fields(Lines(run.out).at(0));
    return f.back();
  };
  EXPECT_EQ(reliable(ReadFile(MIROVANT_SOURCE_DIR "/examples/sample.txt")), "reliable");
  std::string noise;
  std::uint32_t state = 11;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  EXPECT_EQ(reliable(noise), "unreliable");
  std::string binary = ReadFile(Id());
  ASSERT_GT(binary.size(), 40000u);
  for (std::size_t at : {std::size_t{0}, binary.size() / 3, binary.size() / 2})
    EXPECT_EQ(reliable(binary.substr(at, 3000)), "unreliable") << at;
  // The default row says so too, for a binary file itself.
  CapturedRun plain = RunCapturing("/", {Id(), "--languages", MIROVANT_SOURCE_DIR "/languages", "--method", GetParam(), Id()});
  EXPECT_EQ(Fields(Lines(plain.out).at(0)).at(4), "unreliable") << plain.out;
  EXPECT_EQ(reliable("a"), "unreliable");
  EXPECT_EQ(reliable("Hallo"), "unreliable");
  std::string cherokee;
  for (int i = 0; i < 300; ++i) {
    char32_t c = 0x13A0 + static_cast<char32_t>((state = state * 1103515245u + 12345u) >> 16) % 85;
    cherokee += static_cast<char>(0xE0 | (c >> 12));
    cherokee += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    cherokee += static_cast<char>(0x80 | (c & 0x3F));
    if (i % 5 == 4) cherokee += ' ';
  }
  EXPECT_EQ(reliable(cherokee), "unreliable");
}

INSTANTIATE_TEST_SUITE_P(Methods, ReliableByMethod, ::testing::Values("profile", "ngram"));

// With standard error a terminal, work of more than a second shows its
// progress there, cleared at the end; the results do not change. The lines
// come through a pipe over two seconds, so the work lasts that long.
TEST_F(IdTest, ProgressOnATerminal) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals";
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  termios mode;
  ::tcgetattr(terminal, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(terminal, TCSANOW, &mode);
  int input[2];
  ASSERT_EQ(::pipe(input), 0);

  ScratchDir dir;
  const std::string line = Texts()[1].substr(0, Texts()[1].find('\n')) + "\n";
  const std::vector<std::string> args{Id(), "--languages", Languages(), "--lines"};
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(terminal, STDERR_FILENO);
    ::close(input[1]);
    std::vector<std::string> text_args = args;
    std::vector<char*> argv;
    for (auto& a : text_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(terminal);
  ::close(input[0]);
  std::string shown;
  auto take = [&](int wait_ms) {
    pollfd ready{master, POLLIN, 0};
    char buffer[4096];
    while (::poll(&ready, 1, wait_ms) > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  };
  std::string sent;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 20; ++i) sent += line;
    ASSERT_EQ(::write(input[1], sent.data() + sent.size() - 20 * line.size(), 20 * line.size()),
              static_cast<ssize_t>(20 * line.size()));
    take(100);
  }
  ::close(input[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  take(200);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::regex_search(shown, std::regex("\r\x1b\\[K[0-9]+ samples"))) << shown.substr(0, 200);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K");  // cleared at the end
  // Without a terminal, nothing on standard error, and the same results.
  CapturedRun quiet = RunCapturing(dir.path(), args, sent);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, ReadFile(dir.File("out")));
  EXPECT_EQ(Lines(quiet.out).size(), 400u);
}

TEST_F(IdTest, UsageHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case bad[] = {
      {{"--frobnicate"}, "mirovant-id: unknown option --frobnicate\n"},
      {{"--format", "xml"}, "mirovant-id: unknown format 'xml' (tsv or json)\n"},
      {{"--codes", "iso639-1"}, "mirovant-id: unknown codes 'iso639-1' (iso639-3 or bcp47)\n"},
      {{"--method=bayes"}, "mirovant-id: unknown method 'bayes' (ngram or profile)\n"},
      {{"-j", "0"}, "mirovant-id: invalid number of threads '0' (1 to 1024)\n"},
      {{"-jx"}, "mirovant-id: invalid number of threads 'x' (1 to 1024)\n"},
      {{"--languages"}, "mirovant-id: option --languages needs a value\n"},
      {{"--lines=yes"}, "mirovant-id: option --lines takes no value\n"},
      {{"--prior", "census"}, "mirovant-id: unknown prior 'census' (population or uniform)\n"},
  };
  for (const Case& c : bad) {
    CapturedRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err + "Try 'mirovant-id --help' for more information.\n");
    EXPECT_EQ(run.out, "");
  }
  CapturedRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mirovant-id [OPTION]... [FILE]...\n", 0), 0u);
  for (const char* option : {"--lines", "--all", "--format", "--languages", "--list-languages", "--jobs"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  CapturedRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("mirovant-id [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << version.out;
  // "--" ends the options: a file named like one.
  ScratchDir dir;
  dir.Write("--all", Texts()[0]);
  CapturedRun dashed = RunCapturing(dir.path(), {Id(), "--languages", Languages(), "--", "--all"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(Fields(dashed.out).size(), 5u);
}

}  // namespace
}  // namespace mirovant::test

namespace mirovant::test {
namespace {

// The n-gram method through the programs: mirovant-model builds the model of
// a folder from training texts named after its languages; mirovant-id
// answers by it unless the profiles are asked for.
class NgramIdTest : public IdTest {
 protected:
  static void SetUpTestSuite() {
    IdTest::SetUpTestSuite();
    texts_ = new ScratchDir;
    // By profile name, by code (codes.tsv), by name in another letter case.
    const char* files[][2] = {{"czech", "czech"}, {"english", "eng"}, {"french", "FRENCH"},
                              {"german", "german"}, {"italian", "italian"}, {"spanish", "spa"}};
    for (auto [language, file] : files)
      texts_->Write(std::string(file) + ".txt",
                    ReadFile(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + language + "-train.txt"));
    languages_->Write("codes.tsv", "eng\tEnglish\nspa\tSpanish\n");
    RunResult made = RunCommand(Languages(), {MIROVANT_MODEL_BINARY, "--languages", Languages(), texts_->path()});
    ASSERT_EQ(made.status, 0) << made.out;
  }
  static void TearDownTestSuite() {
    ::unlink((Languages() + "/ngram.model").c_str());
    ::unlink((Languages() + "/codes.tsv").c_str());
    delete texts_;
    texts_ = nullptr;
    IdTest::TearDownTestSuite();
  }
  static ScratchDir* texts_;
};
ScratchDir* NgramIdTest::texts_ = nullptr;

TEST_F(NgramIdTest, AnswersByTheModelUnlessTheProfilesAreAsked) {
  std::vector<std::string> texts = Texts();
  const char* names[] = {"Czech", "English", "French", "German", "Italian", "Spanish"};
  for (std::size_t i = 0; i < 6; ++i) {
    CapturedRun run = Run({"--format", "json"}, texts[i]);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\"language\": \"") + names[i] + "\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"method\": \"ngram\""), std::string::npos) << run.out;
    // The profiles give mirovant's answer, as without a model.
    CapturedRun profile = Run({"--method", "profile", "--all"}, texts[i]);
    EXPECT_EQ(FromTsv(Lines(profile.out).at(0)), Legacy(texts[i])) << "text " << i;
  }
  // --all adds the profiles' three measures after the n-gram answer.
  std::vector<std::string> all = Fields(Lines(Run({"--all"}, texts[1]).out).at(0));
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[1], "English");
  Answer legacy = Legacy(texts[1]);
  EXPECT_EQ((std::vector<std::string>{all[3], all[4], all[5], all[6], all[7], all[8]}),
            (std::vector<std::string>{legacy.average_language, legacy.average, legacy.n1_language, legacy.n1,
                                      legacy.n2_language, legacy.n2}));
  EXPECT_EQ(all[9], "eng");
  // --only by code: German text among the Romance languages.
  std::vector<std::string> only = Fields(Lines(Run({"--only", "French,ITALIAN,spa"}, texts[3]).out).at(0));
  EXPECT_TRUE(only[1] == "French" || only[1] == "Italian" || only[1] == "Spanish") << only[1];
  EXPECT_EQ(Run({"--only", "klingon"}, texts[3]).status, 2);
  // A text without letters cannot be identified by n-grams.
  CapturedRun digits = Run({}, "12345 67890");
  EXPECT_EQ(digits.status, 1);
  EXPECT_NE(digits.err.find("no letters"), std::string::npos) << digits.err;
}

// The n-gram answer's JSON line, byte for byte: the fields in their order,
// the profiles' measures (mirovant's) after it with --all, and the score as
// the TSV gives it.
TEST_F(NgramIdTest, JsonLinesOfAnAnswer) {
  ScratchDir dir;
  const std::string text = Texts()[1];
  dir.Write("e.txt", text);
  const std::string file = dir.File("e.txt");
  const std::string score = Fields(Lines(Run({file}).out).at(0)).at(2);
  ASSERT_TRUE(std::regex_match(score, std::regex("[01]\\.[0-9]{5}"))) << score;
  const std::string head = "{\"sample\": \"" + file +
                           "\", \"language\": \"English\", \"code\": \"eng\", \"tag\": \"en\", \"score\": " + score +
                           ", \"reliable\": ";
  CapturedRun json = Run({"--format", "json", file});
  EXPECT_TRUE(json.out == head + "true, \"method\": \"ngram\"}\n" ||
              json.out == head + "false, \"method\": \"ngram\"}\n")
      << json.out;
  Answer a = Legacy(text);
  auto measure = [](const std::string& key, const std::string& language, const std::string& value) {
    const bool coded = language == "English" || language == "Spanish";
    const std::string code = language == "English" ? "eng" : language == "Spanish" ? "spa" : "und";
    const std::string tag = language == "English" ? "en" : language == "Spanish" ? "es" : "und";
    return ", \"" + key + "\": {\"language\": \"" + language + "\", \"code\": \"" + (coded ? code : "und") +
           "\", \"tag\": \"" + (coded ? tag : "und") + "\", \"score\": " + value + "}";
  };
  const std::string tail = ", \"method\": \"ngram\"" + measure("average", a.average_language, a.average) +
                           measure("n1", a.n1_language, a.n1) + measure("n2", a.n2_language, a.n2) + "}\n";
  CapturedRun all = Run({"--format", "json", "--all", file});
  EXPECT_TRUE(all.out == head + "true" + tail || all.out == head + "false" + tail) << all.out;
}

// JSON Lines in, each record out with the answer's members added, its own
// members kept as written (but those the answer replaces); a line that is
// no record, or has no text, an error row; and the run goes on, exit 0.
TEST_F(NgramIdTest, RecordsInAndOut) {
  const std::string english = Texts()[1].substr(0, 80);
  std::string escaped;  // the text as a JSON string
  for (char c : english) escaped += c == '"' || c == '\\' ? std::string("\\") + c : c == '\n' ? "\\n" : std::string(1, c);
  const std::string fields = Run({"--lines", "--format", "json"}, english + "\n").out.substr(std::string("{\"sample\": 1, ").size());
  const std::string no_text = ", \"language\": \"und\", \"code\": \"und\", \"tag\": \"und\", \"score\": 0.00000, "
                              "\"reliable\": false, \"method\": \"ngram\", \"error\": ";
  struct Case {
    std::string line;
    std::string row;
  };
  const std::vector<Case> cases = {
      {"{\"id\": 7, \"text\": \"" + escaped + "\"}", "{\"id\": 7, \"text\": \"" + escaped + "\", " + fields},
      {"{\"text\":\"" + escaped + "\",\"language\":\"gold\",\"meta\":{\"a\":[1,2.5e3,null,true]}}",
       "{\"text\":\"" + escaped + "\", \"meta\":{\"a\":[1,2.5e3,null,true]}, " + fields},
      {"{\"id\": 8}", "{\"id\": 8" + no_text + "\"no \\\"text\\\" member\", \"status\": 1}\n"},
      {"{\"text\": 42}", "{\"text\": 42" + no_text + "\"the \\\"text\\\" member is not a string\", \"status\": 1}\n"},
      {"", "{\"sample\": 5" + no_text + "\"not a JSON object: expected '{' at byte 1\", \"status\": 1}\n"},
      {"{\"text\": \"x\"} more", "{\"sample\": 6" + no_text + "\"not a JSON object: more after its end at byte 15\", \"status\": 1}\n"},
      {"{\"text\": \"\\ud800\"}", "{\"sample\": 7" + no_text +
                                    "\"not a JSON object: a high surrogate without its low one at byte 17\", \"status\": 1}\n"},
      {"{}", "{" + no_text.substr(2) + "\"no \\\"text\\\" member\", \"status\": 1}\n"},
  };
  std::string input;
  std::string expected;
  for (const Case& c : cases) {
    input += c.line + "\n";
    expected += c.row;
  }
  // The records that could not be read are counted on standard error, and
  // the run fails.
  CapturedRun run = Run({"--jsonl"}, input);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "mirovant-id: 6 of 8 records could not be read (the first, line 3: no \"text\" member)\n");
  std::vector<std::string> got = Lines(run.out);
  std::vector<std::string> want = Lines(expected);
  ASSERT_EQ(got.size(), want.size()) << run.out;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;

  // Another member holds the text; an escaped text is the text.
  CapturedRun body = Run({"--jsonl", "--text-field", "body"}, "{\"body\": \"" + escaped + "\"}\n");
  EXPECT_EQ(body.out, "{\"body\": \"" + escaped + "\", " + fields);
  EXPECT_EQ(body.status, 0) << body.err;
  EXPECT_EQ(body.err, "");
  // A record whose text is empty is a row of und, and no failure.
  CapturedRun empty = Run({"--jsonl"}, "{\"text\": \"\"}\n");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.err, "");
  // A record longer than is read is a row without its members, and counted.
  const std::string huge = "{\"id\": 9, \"text\": \"" + std::string(33u << 20, 'a') + "\"}\n";
  CapturedRun cut = Run({"--jsonl"}, huge + "{\"id\": 10, \"text\": \"" + escaped + "\"}\n");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(
      cut.err,
      "mirovant-id: 1 of 2 records could not be read (the first, line 1: a record longer than 32 MB: not read)\n");
  ASSERT_EQ(Lines(cut.out).size(), 2u) << cut.out.substr(0, 1000);
  EXPECT_EQ(Lines(cut.out)[1], "{\"id\": 10, \"text\": \"" + escaped + "\", " + fields.substr(0, fields.size() - 1));
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--text-field", "body"},
                                             std::vector<std::string>{"--jsonl", "--format", "tsv"}})
    EXPECT_EQ(Run(bad, "").status, 2);
}

// Names ended by NUL (find -print0), and codes as people write them: ISO
// 639-1, BCP 47, any letter case; TSV codes as ISO 639-3 or BCP 47.
TEST_F(NgramIdTest, NulListsAndCodes) {
  ScratchDir dir;
  std::vector<std::string> texts = Texts();
  dir.Write("a\nb.txt", texts[1]);
  dir.Write("c.txt", texts[5]);
  CapturedRun listed = Run({"-0", "--files-from", "-"}, dir.File("a\nb.txt") + std::string(1, '\0') +
                                                            dir.File("c.txt") + std::string(1, '\0'));
  EXPECT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> rows = Lines(listed.out);
  ASSERT_EQ(rows.size(), 2u) << listed.out;
  EXPECT_EQ(Fields(rows[0])[0], dir.File("a\\nb.txt"));  // a line end in a name is written \n
  EXPECT_EQ(Fields(rows[1])[0], dir.File("c.txt"));
  EXPECT_EQ(Run({"-0"}, "").status, 2);  // without --files-from

  for (const char* item : {"en", "EN", "eng", "en-GB", "English"}) {
    CapturedRun only = Run({"--only", std::string(item) + ",es", "--list-languages"});
    EXPECT_EQ(only.status, 0) << item << only.err;
    EXPECT_EQ(Lines(only.out).size(), 2u) << item;
  }
  EXPECT_EQ(Run({"--only", "xx", "--list-languages"}).status, 2);
  std::vector<std::string> iso = Fields(Lines(Run({"--top", "1"}, texts[1]).out)[0]);
  std::vector<std::string> bcp = Fields(Lines(Run({"--top", "1", "--codes", "bcp47"}, texts[1]).out)[0]);
  ASSERT_EQ(iso.size(), 8u);
  ASSERT_EQ(bcp.size(), 8u);
  EXPECT_EQ(iso[3], "eng");
  EXPECT_EQ(bcp[3], "en");
  EXPECT_EQ(bcp[6], "en");
  EXPECT_EQ(Run({"--codes", "iso639-1"}, texts[1]).status, 2);
}

TEST_F(NgramIdTest, SameAnswersOnOneThreadAndOnMany) {
  std::vector<std::string> texts = Texts();
  std::string input;
  for (int i = 0; i < 2000; ++i) {
    const std::string& t = texts[static_cast<std::size_t>(i) % 6];
    input += t.substr(static_cast<std::size_t>(i) % 40, 20 + i % 80) + "\n";
  }
  CapturedRun one = Run({"--lines", "--top", "3", "--format", "json", "-j1"}, input);
  CapturedRun many = Run({"--lines", "--top", "3", "--format", "json", "-j7"}, input);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(Lines(one.out).size(), 2000u);
  EXPECT_EQ(many.out, one.out);
}

TEST_F(NgramIdTest, ModelsAreBuiltFromNamedTextsAndRefusedWhenDamaged) {
  ScratchDir dir;
  // The same texts give the same model, byte for byte.
  RunResult again = RunCommand(dir.path(), {MIROVANT_MODEL_BINARY, "--languages", Languages(), "--out",
                                            dir.File("again.model"), texts_->path()});
  ASSERT_EQ(again.status, 0);
  const std::string model = ReadFile(Languages() + "/ngram.model");
  EXPECT_EQ(dir.Read("again.model"), model);
  // A text that names no language is left out with a message; a language
  // without text comes from --base unchanged.
  ScratchDir some;
  some.Write("german.txt", ReadFile(texts_->File("german.txt")));
  some.Write("klingon.txt", "tlhIngan Hol");
  CapturedRun based = RunCapturing(dir.path(), {MIROVANT_MODEL_BINARY, "--languages", Languages(), "--base",
                                                Languages() + "/ngram.model", "--out", dir.File("based.model"),
                                                some.path()});
  ASSERT_EQ(based.status, 0) << based.err;
  EXPECT_NE(based.err.find("klingon.txt: names no listed language"), std::string::npos) << based.err;
  EXPECT_EQ(dir.Read("based.model"), model);
  // Without --base the languages without text are left out, and said so.
  CapturedRun alone = RunCapturing(dir.path(), {MIROVANT_MODEL_BINARY, "--languages", Languages(), "--out",
                                                dir.File("alone.model"), some.path()});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.err.find("no training text for 'English'"), std::string::npos) << alone.err;
  EXPECT_LT(dir.Read("alone.model").size(), model.size());

  // A copy of the languages with a damaged model: mirovant-id says why and
  // stops; the profiles still answer; a folder without a model cannot
  // answer by n-grams.
  ScratchDir copy;
  for (const char* name : {"czech", "english", "french", "german", "italian", "spanish"})
    copy.Write(std::string(name) + ".lng", ReadFile(Languages() + "/" + name + ".lng"));
  copy.Write("mirovant.lst", ReadFile(Languages() + "/mirovant.lst"));
  const std::string text = Texts()[0];
  auto run_in = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{Id(), "--languages", copy.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCapturing(copy.path(), argv, text);
  };
  CapturedRun no_model = run_in({"--method", "ngram"});
  EXPECT_EQ(no_model.status, 2);
  EXPECT_NE(no_model.err.find("ngram.model"), std::string::npos) << no_model.err;
  EXPECT_EQ(run_in({}).status, 0);  // no model, no method asked: the profiles
  std::string damaged = model;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 1);
  copy.Write("ngram.model", damaged);
  CapturedRun refused = run_in({});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("checksum"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(run_in({"--method", "profile"}).status, 0);
  copy.Write("ngram.model", model.substr(0, 1000));
  EXPECT_NE(run_in({}).err.find("truncated"), std::string::npos);
}

// The languages of the suite with a code each, so that a prior.tsv can name
// them, and their model.
class PriorIdTest : public NgramIdTest {
 protected:
  void SetUp() override {
    for (const char* name : {"czech", "english", "french", "german", "italian", "spanish"})
      coded_.Write(std::string(name) + ".lng", ReadFile(Languages() + "/" + name + ".lng"));
    coded_.Write("mirovant.lst", ReadFile(Languages() + "/mirovant.lst"));
    coded_.Write("codes.tsv", "ces\tCzech\neng\tEnglish\nfra\tFrench\ndeu\tGerman\nita\tItalian\nspa\tSpanish\n");
    RunResult made = RunCommand(coded_.path(), {MIROVANT_MODEL_BINARY, "--languages", coded_.path(), texts_->path()});
    ASSERT_EQ(made.status, 0) << made.out;
  }
  CapturedRun RunIn(const std::vector<std::string>& args, const std::string& input) const {
    std::vector<std::string> argv{Id(), "--languages", coded_.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCapturing(coded_.path(), argv, input);
  }
  // The language of each line of input.
  std::vector<std::string> Named(const std::vector<std::string>& args, const std::string& input) const {
    std::vector<std::string> argv{"--lines"};
    argv.insert(argv.end(), args.begin(), args.end());
    CapturedRun run = RunIn(argv, input);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> named;
    for (const std::string& row : Lines(run.out)) named.push_back(Fields(row).at(1));
    return named;
  }
  ScratchDir coded_;
};

// A word of both Spanish and Italian goes to the language the prior favours;
// a paragraph keeps its language whatever the prior; the profiles never
// read the prior.
TEST_F(PriorIdTest, DecidesAShortTextNotAParagraph) {
  std::vector<std::string> texts = Texts();
  std::string lines = "casa\n";
  for (std::size_t i : {4u, 5u}) {
    std::string paragraph = texts[i].substr(0, 400);
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    lines += paragraph + "\n";
  }
  const std::string spanish_first = "% writers\nspa\t100000000000\tSpanish\nita\t1000\tItalian\n";
  const std::string italian_first = "ita\t100000000000\tItalian\nspa\t1000\tSpanish\n";
  const std::vector<std::string> uniform = Named({}, lines);  // no prior.tsv: uniform
  ASSERT_EQ(uniform.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{uniform[1], uniform[2]}), (std::vector<std::string>{"Italian", "Spanish"}));
  coded_.Write("prior.tsv", spanish_first);
  EXPECT_EQ(Named({}, lines), (std::vector<std::string>{"Spanish", "Italian", "Spanish"}));
  EXPECT_EQ(Named({"--prior", "population"}, lines), Named({}, lines));
  EXPECT_EQ(Named({"--prior", "uniform"}, lines), uniform);
  coded_.Write("prior.tsv", italian_first);
  EXPECT_EQ(Named({}, lines), (std::vector<std::string>{"Italian", "Italian", "Spanish"}));
  // The profiles' answers, the prior there or not.
  CapturedRun profile = RunIn({"--lines", "--method", "profile", "--all"}, lines);
  ::unlink(coded_.File("prior.tsv").c_str());
  EXPECT_EQ(profile.out, RunIn({"--lines", "--method", "profile", "--all"}, lines).out);
}

// Every prior that cannot be had stops the run before any answer, with the
// file and the line.
TEST_F(PriorIdTest, RefusedPriors) {
  const std::string file = coded_.File("prior.tsv");
  const std::string text = "casa\n";
  auto refusal = [&](const std::vector<std::string>& args) {
    CapturedRun run = RunIn(args, text);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    return run.err;
  };
  EXPECT_EQ(refusal({"--prior", "population"}),
            "mirovant-id: " + file + ": No such file or directory (the population prior is read from it)\n");
  EXPECT_EQ(refusal({"--method", "profile", "--prior", "uniform"}),
            "mirovant-id: a prior is for the n-gram method: the profiles weigh every language the same\n");
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case malformed[] = {
      {"% code\twriters\tname\n\nspa\t12\n", "line 3: not a code, a tab, a number of writers, a tab and a name"},
      {"spa\t12\tSpanish\textra\n", "line 1: not a code, a tab, a number of writers, a tab and a name"},
      {"\tspa\t12\n", "line 1: not a code, a tab, a number of writers, a tab and a name"},
      {"spa\tmany\tSpanish\n", "line 1: 'many' is not a number of writers (0 to 100000000000)"},
      {"spa\t-1\tSpanish\n", "line 1: '-1' is not a number of writers (0 to 100000000000)"},
      {"spa\t100000000001\tSpanish\n", "line 1: '100000000001' is not a number of writers (0 to 100000000000)"},
      {"% a\r\nspa\t1\tSpanish\r\nspa\t2\tSpanish\r\n", "line 3: a second line for 'spa'"},
  };
  for (const Case& c : malformed) {
    coded_.Write("prior.tsv", c.bytes);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--prior", "population"}})
      EXPECT_EQ(refusal(args), "mirovant-id: " + file + ": " + c.message + "\n") << c.bytes;
    EXPECT_EQ(RunIn({"--prior", "uniform"}, text).status, 0);  // not read
  }
  // A language the model does not have is passed over.
  coded_.Write("prior.tsv", "xho\t8000000\tXhosa\n");
  EXPECT_EQ(RunIn({}, text).status, 0);
  // There but not to be read: refused, not taken for no prior.
  ::unlink(file.c_str());
  ASSERT_EQ(::symlink("nowhere.tsv", file.c_str()), 0);
  EXPECT_EQ(refusal({}), "mirovant-id: " + file + ": No such file or directory\n");
  ::unlink(file.c_str());
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
  EXPECT_EQ(refusal({}), "mirovant-id: " + file + ": Is a directory\n");
  ::rmdir(file.c_str());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(refusal({}), "mirovant-id: " + file + ": not a regular file\n");
  ::unlink(file.c_str());
}

}  // namespace
}  // namespace mirovant::test

namespace mirovant::test {
namespace {

// A FIFO in the languages folder is refused at once, never read for ever: as
// a listed profile it makes the languages unusable; as codes.tsv, which is
// optional, it is passed over.
TEST_F(IdTest, FilesOfTheLanguagesThatAreNotRegularAreRefused) {
  ScratchDir copy;
  copy.Write("english.lng", ReadFile(Languages() + "/english.lng"));
  copy.Write("mirovant.lst", "English english.lng\nX x.lng\n");
  ASSERT_EQ(::mkfifo(copy.File("x.lng").c_str(), 0600), 0);
  const std::string text = Texts()[1];
  CapturedRun fifo_profile = RunCapturing(copy.path(), {Id(), "--languages", copy.path(), "--method", "profile"}, text);
  EXPECT_EQ(fifo_profile.status, 2);
  EXPECT_NE(fifo_profile.err.find("x.lng: not a regular file"), std::string::npos) << fifo_profile.err;

  copy.Write("mirovant.lst", "English english.lng\n");
  ASSERT_EQ(::mkfifo(copy.File("codes.tsv").c_str(), 0600), 0);
  CapturedRun fifo_codes = RunCapturing(copy.path(), {Id(), "--languages", copy.path()}, text);
  EXPECT_EQ(fifo_codes.status, 0) << fifo_codes.err;
  EXPECT_EQ(Fields(Lines(fifo_codes.out).at(0)).at(1), "English");
}

// Standard input is one sample at most: named twice, its bytes would be
// shared between the two in an order of the threads' making.
TEST_F(IdTest, StandardInputIsNamedOnlyOnce) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-", "-"}, std::vector<std::string>{"--lines", "-", "-"}}) {
    CapturedRun run = Run(args, Texts()[1]);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("only once"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// An answer that cannot be written is a failure with its reason, for the
// help, the version and the list of languages as for the results.
TEST_F(IdTest, StandardOutputThatIsFullIsReported) {
  for (const char* option : {"--help", "--version", "--list-languages"}) {
    CapturedRun run = RunCapturing(
        Languages(), {"/bin/sh", "-c", std::string("exec \"$0\" ") + option + " > /dev/full", Id()}, "",
        {"MIROVANT_LANGUAGES=" + Languages()});
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_NE(run.err.find("standard output: No space left on device"), std::string::npos) << option << run.err;
  }
}

}  // namespace
}  // namespace mirovant::test

namespace mirovant::test {
namespace {

// Lines are identified in batches of bounded size: a million empty lines
// run in the memory of a few, where they once took more than a gigabyte;
// and threads that cannot be started leave their work to the others. (The
// sanitizers need far more address space than any such limit.)
TEST_F(IdTest, ManyLinesRunInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit does not suit AddressSanitizer";
#else
  ScratchDir dir;
  dir.Write("empty.txt", std::string(1'000'000, '\n') + "The last line is a sentence in English.\n");
  for (const char* jobs : {"2", "64"}) {
    CapturedRun run = RunCapturing(
        dir.path(),
        {"/bin/sh", "-c",
         std::string("ulimit -v 300000; exec \"$0\" --method profile --lines -j ") + jobs + " empty.txt 2>/dev/null",
         Id()},
        "", {"MIROVANT_LANGUAGES=" + Languages()});
    EXPECT_EQ(run.status, 0) << "-j " << jobs;  // the empty lines are rows of und, no failure
    std::vector<std::string> rows = Lines(run.out);
    ASSERT_EQ(rows.size(), 1000001u) << "-j " << jobs;
    EXPECT_EQ(rows[999999], "empty.txt:1000000\tund\t0.00000\tund\tunreliable");
    EXPECT_EQ(Fields(rows.back())[0], "empty.txt:1000001") << "-j " << jobs;
    EXPECT_NE(Fields(rows.back())[1], "und") << "-j " << jobs << ": " << rows.back();
  }
#endif
}

}  // namespace
}  // namespace mirovant::test

namespace mirovant::test {
namespace {

// A sample is read only as far as identification uses it: /dev/zero, an
// endless run of control bytes, ends in a message by either method, and
// the other samples are answered.
TEST_F(IdTest, EndlessSampleEndsInAMessage) {
  ScratchDir dir;
  dir.Write("text.txt", Texts()[1]);
  for (const char* method : {"profile", "ngram"}) {
    if (std::string(method) == "ngram") languages_->Write("ngram.model", ReadFile(MIROVANT_SOURCE_DIR "/languages/ngram.model"));
    CapturedRun run = Run({"--method", method, "/dev/zero", dir.File("text.txt")});
    EXPECT_EQ(run.status, 1) << method;
    EXPECT_NE(run.err.find("/dev/zero: "), std::string::npos) << method << run.err;
    ASSERT_EQ(Lines(run.out).size(), 2u) << method << run.out;
    EXPECT_EQ(Lines(run.out)[0], "/dev/zero\tund\t0.00000\tund\tunreliable") << method;
    EXPECT_EQ(Fields(Lines(run.out)[1])[0], dir.File("text.txt"));
  }
  ::unlink((Languages() + "/ngram.model").c_str());
}

// A profile of more than 64 MB (a real one with junk after its last line)
// is read as mirovant reads it.
TEST_F(IdTest, LargeProfileIsReadAsMirovantReadsIt) {
  ScratchDir copy;
  copy.Write("x.lng", ReadFile(Languages() + "/english.lng") + std::string(70u << 20, 'z'));
  copy.Write("mirovant.lst", "X x.lng\n");
  copy.Write("sample.txt", Texts()[1]);
  RunResult legacy = RunProgram(copy.path(), {"sample.txt"});
  ASSERT_NE(legacy.out.find("geometrical average"), std::string::npos) << legacy.out;
  CapturedRun run = RunCapturing(copy.path(), {Id(), "--languages", copy.path(), "--all", copy.File("sample.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> f = Fields(Lines(run.out).at(0));
  EXPECT_NE(legacy.out.find(" geometrical average = " + f.at(2) + " identified as X"), std::string::npos)
      << legacy.out << run.out;
}

// Threads the system refuses (an address space too small for their stacks)
// leave their share of reading the model to those it gave.
TEST_F(IdTest, ThreadsRefusedStillReadTheModel) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit does not suit AddressSanitizer";
#else
  ScratchDir dir;
  dir.Write("text.txt", "This is an ordinary sentence in English, long enough to be sure of.\n");
  CapturedRun run = RunCapturing(dir.path(), {"/bin/sh", "-c", "ulimit -v 100000; exec \"$0\" -j 15 text.txt", Id()},
                                 "", {"MIROVANT_LANGUAGES=" MIROVANT_SOURCE_DIR "/languages"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "text.txt\tEnglish\t1.00000\teng\treliable\n");
#endif
}

}  // namespace
}  // namespace mirovant::test
