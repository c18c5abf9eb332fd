// Whole runs of the program on small samples: the data-series file it
// leaves, the console text, and the two stops of the series (too short, a
// count that would pass 65535).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "profile/profile_support.h"
#include "support/program.h"
#include "support/report.h"
#include "support/run_error.h"

namespace mirovant::test {
namespace {

struct SeriesCase {
  const char* name;
  std::string sample;
  std::vector<std::uint8_t> series;
};
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

class DataSeriesRun : public ::testing::TestWithParam<SeriesCase> {};

// Each sample gives exactly the listed points, the run goes on to the end,
// and the profile file counts the same number of points.
TEST_P(DataSeriesRun, WritesSeriesAndCompletes) {
  const SeriesCase& c = GetParam();
  ScratchDir dir;
  dir.Write("s.txt", c.sample);
  RunResult r = RunProgram(dir.path(), {"s.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CompletedRunOutput());
  EXPECT_EQ(dir.Read("s.dat"), SeriesText(c.series));
  std::vector<std::string> profile = SplitLines(dir.Read("s.lng"));
  ASSERT_EQ(profile.size(), 1144u);
  char count[16];
  std::snprintf(count, sizeof count, "%10zu", c.series.size());
  EXPECT_EQ(profile[11], count);
}

const SeriesCase kSeriesCases[] = {
    {"OneLetter", "a", {97, 32}},
    {"BlanksAtStartDropped", "   a", {97, 32}},
    {"ControlCodesAtStartDropped", "\r\n\t\x1a\x01 a", {97, 32}},
    // The 32 at the end is the one of the CR; no further 32 follows.
    {"HelloWorld", "Hello,  world\r\n", {72, 101, 108, 108, 111, 44, 32, 119, 111, 114, 108, 100, 32}},
    {"TabBetweenLetters", "a\tb", {97, 32, 98, 32}},
    {"CarriageReturnBetweenLetters", "a\rb", {97, 32, 98, 32}},
    {"LineFeedBetweenLetters", "a\nb", {97, 32, 98, 32}},
    {"NulBetweenLetters", std::string("a\0b", 3), {97, 32, 98, 32}},
    // Byte 26 is one more control code and does not end the sample.
    {"EndOfTextMarkBetweenLetters", "a\x1a" "b", {97, 32, 98, 32}},
    {"EndOfTextMarksThenMoreText", "a\x1a\x1a" "bc\x1a", {97, 32, 98, 99, 32}},
    {"MixedBlanksAndControlsOnePoint", "a \t\r\n\x1a\x1f  b", {97, 32, 98, 32}},
    {"TrailingBlankRunOnePoint", "ab  \r\n\r\n", {97, 98, 32}},
    {"DelAndHighBytesAreLetters", "\x7f\xe9", {127, 233, 32}},
    {"HighBytesAreNotConverted", "\xe9\xc9 \xff\x80!", {233, 201, 32, 255, 128, 33, 32}},
    {"BlankAndDigitCodes", "~ 0 9", {126, 32, 48, 32, 57, 32}},
};

INSTANTIATE_TEST_SUITE_P(Samples, DataSeriesRun, ::testing::ValuesIn(kSeriesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sample that gives no data point stops after both files are closed: the
// data-series file is left empty and no profile is written.
TEST(DataSeriesRun, ShortSeriesStops) {
  const char* samples[] = {"", " ", "\t\r\n \x1a\x01\x1f", "\r\n\r\n\r\n"};
  for (const char* sample : samples) {
    SCOPED_TRACE(testing::PrintToString(std::string(sample)));
    ScratchDir dir;
    dir.Write("s.txt", sample);
    RunResult r = RunProgram(dir.path(), {"s.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + kShortSeries);
    EXPECT_TRUE(dir.Exists("s.dat"));
    EXPECT_EQ(dir.Read("s.dat"), "");
    EXPECT_FALSE(dir.Exists("s.lng"));
  }
}

// 65535 is the largest count: 65535 letters a are accepted, the 65536th
// stops the run with the number of points counted before it. The refused
// point's line is already in the data-series file.
TEST(DataSeriesRun, LargestCountAccepted) {
  ScratchDir dir;
  dir.Write("s.txt", std::string(65535, 'a'));
  RunResult r = RunProgram(dir.path(), {"s.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CompletedRunOutput());
  std::vector<std::uint8_t> series(65535, 97);
  series.push_back(32);
  EXPECT_TRUE(dir.Read("s.dat") == SeriesText(series)) << "the data-series file differs";
  std::vector<std::string> profile = SplitLines(dir.Read("s.lng"));
  ASSERT_EQ(profile.size(), 1144u);
  EXPECT_EQ(profile[11], "     65536");
  EXPECT_EQ(profile[80], " 97  30");  // 97 is the most frequent code now
  EXPECT_EQ(profile[15], " 32  29");
}

TEST(DataSeriesRun, CountOverflowStops) {
  struct Case {
    std::string sample;
    const char* message_number;
    std::vector<std::uint8_t> dat_lines;
  };
  std::vector<std::uint8_t> only_a(65536, 97);
  std::vector<std::uint8_t> b_then_a(65537, 97);
  b_then_a[0] = 98;
  const Case cases[] = {
      {std::string(65536, 'a'), "65535", only_a},
      // N counts every point before the refused one, not only the full code.
      {"b" + std::string(65536, 'a') + "cd", "65536", b_then_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_number);
    ScratchDir dir;
    dir.Write("s.txt", c.sample);
    RunResult r = RunProgram(dir.path(), {"s.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + CountOverflow(c.message_number));
    std::string dat = dir.Read("s.dat");
    EXPECT_EQ(dat.size(), 5 * c.dat_lines.size());
    EXPECT_TRUE(dat == SeriesText(c.dat_lines)) << "the data-series file differs";
    EXPECT_FALSE(dir.Exists("s.lng"));
  }
}

// An output file that cannot be created (a directory stands in its place)
// ends the run with run-time error 5 after what was printed so far, and
// leaves the folder as it was: the series takes its name only once the
// profile has its own.
TEST(DataSeriesRun, OutputFileThatCannotBeCreated) {
  for (const char* blocked : {"s.dat", "s.lng"}) {
    SCOPED_TRACE(blocked);
    ScratchDir dir;
    dir.Write("s.txt", "ab c");
    std::filesystem::create_directory(dir.File(blocked));
    RunResult r = RunProgram(dir.path(), {"s.txt"});
    EXPECT_TRUE(EndsWithRunError(r, kBanner, 5));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(blocked)));
    for (const char* other : {"s.dat", "s.lng"}) {
      if (std::string(other) != blocked) {
        EXPECT_FALSE(dir.Exists(other)) << other;
      }
    }
  }
}

}  // namespace
}  // namespace mirovant::test
