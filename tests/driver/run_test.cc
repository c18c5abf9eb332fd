// Whole runs of the program that end the way the driver itself decides:
// console output byte for byte, exit status and the files left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/report.h"

namespace mirovant::test {
namespace {

// The data series of any sample whose only non-blank byte is the letter a.
constexpr const char* kSeriesOfA = " 97\r\n 32\r\n";

std::set<std::string> Entries(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  return names;
}

// The banner of a real run, spelled out byte for byte: an empty line, the
// syntax line, the running line and an empty line, each ended by CR LF. The
// other whole-run tests take it as their common start.
TEST(DriverRun, BannerIsTheSyntaxLineBetweenEmptyLinesThenTheRunningLine) {
  ScratchDir dir;
  RunResult r = RunProgram(dir.path(), {"absent"});
  EXPECT_EQ(r.out,
            "\r\n"
            "Mirovant syntax: mirovant.exe [input_file] [>output_file]\r\n"
            "Running Mirovant ...\r\n"
            "\r\n"
            "The file absent.txt does not exist! Program halted.\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with(kBanner));
}

// With more than one argument nothing follows the syntax line and no file is
// touched.
TEST(DriverRun, TwoOrMoreArgumentsPrintOnlyTheSyntaxLine) {
  for (const auto& args : {std::vector<std::string>{"a", "b"}, std::vector<std::string>{"a", "b", "c"}}) {
    ScratchDir dir;
    dir.Write("a.txt", "a");
    RunResult r = RunProgram(dir.path(), args);
    EXPECT_EQ(r.out, kSyntaxLine);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"a.txt"}));
  }
}

// The list is created empty before the sample is looked at, so it stays
// behind even when the sample is missing.
TEST(DriverRun, MissingSampleHaltsAfterTheBannerAndLeavesAnEmptyList) {
  ScratchDir dir;
  RunResult r = RunProgram(dir.path(), {"czech"});
  EXPECT_EQ(r.out, kBanner + MissingSample("czech.txt"));
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(dir.Exists("mirovant.lst"));
  EXPECT_EQ(dir.Read("mirovant.lst"), "");
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"mirovant.lst"}));
}

// A sample beside its own data-series and profile files, with the list
// created empty: the report is the no-data message.
TEST(DriverRun, SampleFileIsProfiledBesideItself) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("texts"));
  dir.Write("texts/czech.txt", "a");
  RunResult r = RunProgram(dir.path(), {"texts/czech"});
  EXPECT_EQ(r.out, kBanner + kNoDataReport);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("texts/czech.dat"), kSeriesOfA);
  EXPECT_TRUE(dir.Exists("texts/czech.lng"));
  EXPECT_EQ(dir.Read("mirovant.lst"), "");
}

// Names are used whole: a name part of 251 characters gives three files of
// 255-character names, and a name longer than 79 characters never opens the
// file named by its first 79.
TEST(DriverRun, LongNamesAreUsedWhole) {
  const std::string name(251, 'n');
  ScratchDir dir;
  dir.Write(name + ".txt", "a");
  RunResult r = RunProgram(dir.path(), {name});
  EXPECT_EQ(r.out, kBanner + kNoDataReport);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read(name + ".dat"), kSeriesOfA);
  EXPECT_TRUE(dir.Exists(name + ".lng"));

  // A longer argument is cut to 251 characters before its name is formed.
  ScratchDir cut;
  cut.Write(name + ".txt", "a");
  r = RunProgram(cut.path(), {name + "nnnnnnnnn.txt"});
  EXPECT_EQ(r.out, kBanner + kNoDataReport);
  EXPECT_EQ(cut.Read(name + ".dat"), kSeriesOfA);

  ScratchDir prefix_only;
  const std::string argument(90, 'p');
  prefix_only.Write(argument.substr(0, 79), "a");
  r = RunProgram(prefix_only.path(), {argument});
  EXPECT_EQ(r.out, kBanner + MissingSample(argument + ".txt"));
  EXPECT_EQ(r.status, 0);
}

struct ReservedCase {
  std::string argument;
  std::string file;    // the formed name of the sample
};

// The extensions the run writes are refused in any letter case when the file
// is there; a missing file gets the does-not-exist message first.
TEST(DriverRun, ReservedExtensionsAreRefused) {
  const ReservedCase cases[] = {
      {"x.DAT", "x.DAT"}, {"x.dat", "x.dat"}, {"x.Lng", "x.Lng"}, {"x.lng", "x.lng"},
      {"x.dAt", "x.dAt"}, {"x.lngx", "x.lng"},  // cut to three characters first
  };
  for (const ReservedCase& c : cases) {
    SCOPED_TRACE(c.argument);
    {
      ScratchDir dir;
      dir.Write(c.file, "a");
      RunResult r = RunProgram(dir.path(), {c.argument});
      EXPECT_EQ(r.out, kBanner + kReservedExtension);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(Entries(dir), (std::set<std::string>{c.file, "mirovant.lst"}));
      EXPECT_EQ(dir.Read(c.file), "a");
    }
    {
      ScratchDir dir;
      RunResult r = RunProgram(dir.path(), {c.argument});
      EXPECT_EQ(r.out, kBanner + MissingSample(c.file));
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(Entries(dir), (std::set<std::string>{"mirovant.lst"}));
    }
  }
}

// The argument sample.text names sample.tex: that file is tested and read,
// and the file actually called sample.text is never looked at.
TEST(DriverRun, LongExtensionIsCutToThreeCharacters) {
  ScratchDir dir;
  dir.Write("sample.tex", "a");
  dir.Write("sample.text", "bb cc");
  RunResult r = RunProgram(dir.path(), {"sample.text"});
  EXPECT_EQ(r.out, kBanner + kNoDataReport);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("sample.dat"), kSeriesOfA);
  EXPECT_TRUE(dir.Exists("sample.lng"));

  ScratchDir only_long;
  only_long.Write("sample.text", "a");
  r = RunProgram(only_long.path(), {"sample.text"});
  EXPECT_EQ(r.out, kBanner + MissingSample("sample.tex"));
  EXPECT_EQ(r.status, 0);
}

// 255 letters x (code 120) and the blank point after them.
std::string SeriesOf255X() {
  std::string series;
  for (int i = 0; i < 255; ++i) series += "120\r\n";
  return series + " 32\r\n";
}

struct ConsoleCase {
  const char* what;
  std::string input;
  std::string capture;  // unknown.txt afterwards
  std::string series;   // unknown.dat afterwards
  bool profiled;        // the run gets past the data series
};

// Console input: lines up to the first empty one (or the end of the input)
// are saved with CR LF line ends, the empty line included. A typed line ends
// at LF, CR or CR LF; a line of blanks is not empty; a line beyond 255
// characters loses its rest; a byte 26 ends the input.
TEST(DriverRun, ConsoleSampleIsCapturedAndProfiled) {
  const ConsoleCase cases[] = {
      {"one line then an empty line", "abc\n\n", "abc\r\n\r\n", " 97\r\n 98\r\n 99\r\n 32\r\n", true},
      {"input ending without an empty line", "abc", "abc\r\n\r\n", " 97\r\n 98\r\n 99\r\n 32\r\n", true},
      {"an empty line at once", "\n", "\r\n", "", false},
      {"no input at all", "", "\r\n", "", false},
      {"CR LF line ends", "abc\r\n\r\n", "abc\r\n\r\n", " 97\r\n 98\r\n 99\r\n 32\r\n", true},
      {"CR line ends", "abc\r\r", "abc\r\n\r\n", " 97\r\n 98\r\n 99\r\n 32\r\n", true},
      {"lines after the empty line are not read", "ab\ncd\r\n\nef\n", "ab\r\ncd\r\n\r\n",
       " 97\r\n 98\r\n 32\r\n 99\r\n100\r\n 32\r\n", true},
      {"a line of blanks is not empty", "  \nabc\n\n", "  \r\nabc\r\n\r\n", " 97\r\n 98\r\n 99\r\n 32\r\n", true},
      {"a long line is cut to 255", std::string(300, 'x') + "\n\n", std::string(255, 'x') + "\r\n\r\n",
       SeriesOf255X(), true},
      {"a byte 26 ends the input", "ab\x1a" "cd\n\n", "ab\r\n\r\n", " 97\r\n 98\r\n 32\r\n", true},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    RunResult r = RunProgram(dir.path(), {}, c.input);
    std::string expected = kBanner + kPrompt + (c.profiled ? kNoDataReport : kShortSeries);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.Read("unknown.txt"), c.capture);
    ASSERT_TRUE(dir.Exists("unknown.dat"));
    EXPECT_EQ(dir.Read("unknown.dat"), c.series);
    EXPECT_EQ(dir.Exists("unknown.lng"), c.profiled);
  }
}

// An existing capture file is emptied first.
TEST(DriverRun, ConsoleCaptureReplacesAnOldOne) {
  ScratchDir dir;
  dir.Write("unknown.txt", "old text that is longer than the new one\r\n");
  RunResult r = RunProgram(dir.path(), {}, "a\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.Read("unknown.txt"), "a\r\n\r\n");
}

// On a terminal every line shows as soon as it is complete: banner and
// prompt are there while the program waits for the sample, bytes unchanged.
TEST(DriverRun, TerminalReceivesEveryLineAtItsEnd) {
  ScratchDir dir;
  RunResult r;
  try {
    r = RunOnTerminalUntilInput(dir.path(), {});
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << e.what();
  }
  EXPECT_EQ(r.out, kBanner + kPrompt);
  EXPECT_EQ(r.status, 255);
}

// A list that holds no entry, only blank lines and comments, gives the
// no-data report and is left as it was.
TEST(DriverRun, ListWithoutEntriesGivesTheNoDataReport) {
  const std::string lists[] = {"", "\r\n\r\n", "% English english.lng\r\n  \t\r\n\t% Czech czech\n\x0c\r\n"};
  for (const std::string& list : lists) {
    ScratchDir dir;
    dir.Write("mirovant.lst", list);
    dir.Write("a.txt", "a");
    RunResult r = RunProgram(dir.path(), {"a"});
    EXPECT_EQ(r.out, kBanner + kNoDataReport);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.Read("mirovant.lst"), list);
  }
}

}  // namespace
}  // namespace mirovant::test
