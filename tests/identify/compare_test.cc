// Profile comparison through the real program: the printed blocks, the
// strict best updates and the count, zero divisors, and the profiles that
// stop the run.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "identify/hand_profile.h"
#include "support/program.h"
#include "support/report.h"
#include "support/run_error.h"

namespace mirovant::test {
namespace {

std::string Ones(const std::string& name) { return Block(name, "1.00000", "1.00000", "1.00000"); }
std::string Zeros(const std::string& name) { return Block(name, "0.00000", "0.00000", "0.00000"); }

// ---- profiles written by hand for the sample "a" -------------------------
//
// The sample "a" has Hist1[30] = Hist1[29] = 1/2 (codes 32 and 97),
// Hist2[30][29] = Hist2[29][30] = 1/2 and both roots sqrt(1/2).

// Same codes, Hist1 halved to 1/4, Root2 written as 0.50000:
//   correlation [n = 1] = (2 * 1/2 * 1/4) / (sqrt(1/2) * 0.70711) = 0.4999977
//   correlation [n = 2] = (2 * 1/2 * 1/2) / (sqrt(1/2) * 0.5)     = 1.4142136
//   average = sqrt(0.4999977 * 1.4142136)                          = 0.8408945
HandProfile BetterOnPairsOnly() {
  HandProfile p = LetterAProfile();
  p.hist1[30] = p.hist1[29] = "0.2500000";
  p.root2 = "0.50000";
  return p;
}

// The codes 98 and 99, which the sample clips: every term is 0.
HandProfile SharingNoCode() {
  HandProfile p;
  p.clip = {{98, 30}, {99, 29}};
  p.hist1[30] = p.hist1[29] = "0.5000000";
  p.hist2[{30, 29}] = p.hist2[{29, 30}] = "0.5000000";
  p.root1 = p.root2 = "0.70711";
  return p;
}

HandProfile WithoutRoots(HandProfile p) {
  p.root1 = p.root2 = "0.00000";
  return p;
}

// The profile text with every CR LF replaced.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += end;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct WalkCase {
  const char* what;
  std::string list;
  std::map<std::string, std::string> files;  // name -> contents
  std::string expected;  // everything after the banner
};

const WalkCase kWalkCases[] = {
    {"a second identical entry keeps the first name",
     "A a\r\nB b\r\n",
     {{"b.lng", LetterAProfile().Text()}},
     Ones("A") + Ones("B") + BestReport(2, {"1.00000", "A"}, {"1.00000", "A"}, {"1.00000", "A"})},
    {"a later entry better on n = 2 only changes that measure",
     "A a\r\nB better\r\n",
     {{"better.lng", BetterOnPairsOnly().Text()}},
     Ones("A") + Block("B", "0.50000", "1.41421", "0.84089") +
         BestReport(2, {"1.00000", "A"}, {"1.41421", "B"}, {"1.00000", "A"})},
    {"the better entry first keeps every measure but n = 1",
     "B better\r\nA a\r\n",
     {{"better.lng", BetterOnPairsOnly().Text()}},
     Block("B", "0.50000", "1.41421", "0.84089") + Ones("A") +
         BestReport(2, {"1.00000", "A"}, {"1.41421", "B"}, {"1.00000", "A"})},
    {"a language sharing no code, alone: every best language stays empty",
     "C apart\r\n",
     {{"apart.lng", SharingNoCode().Text()}},
     Zeros("C") + BestReport(1, {"0.00000", ""}, {"0.00000", ""}, {"0.00000", ""})},
    {"a language sharing no code changes nothing",
     "A a\r\nC apart\r\n",
     {{"apart.lng", SharingNoCode().Text()}},
     Ones("A") + Zeros("C") + BestReport(2, {"1.00000", "A"}, {"1.00000", "A"}, {"1.00000", "A"})},
    {"an entry without a name prints ':' alone, and its best results keep the empty name",
     "a\r\nA a\r\n",
     {},
     Ones("") + Ones("A") + BestReport(2, {"1.00000", ""}, {"1.00000", ""}, {"1.00000", ""})},
    {"roots of 0.00000: correlations 0 and the walk goes on",
     "D rootless\r\nA a\r\n",
     {{"rootless.lng", WithoutRoots(LetterAProfile()).Text()}},
     Zeros("D") + Ones("A") + BestReport(2, {"1.00000", "A"}, {"1.00000", "A"}, {"1.00000", "A"})},
    {"roots of 0.00000 and no shared code (0 / 0): correlations 0",
     "E bare\r\nA a\r\n",
     {{"bare.lng", WithoutRoots(SharingNoCode()).Text()}},
     Zeros("E") + Ones("A") + BestReport(2, {"1.00000", "A"}, {"1.00000", "A"}, {"1.00000", "A"})},
    {"profiles whose lines end with LF alone or CR alone read the same",
     "LF lf\r\nCR cr\r\n",
     {{"lf.lng", WithLineEnds(LetterAProfile().Text(), "\n")}, {"cr.lng", WithLineEnds(LetterAProfile().Text(), "\r")}},
     Ones("LF") + Ones("CR") + BestReport(2, {"1.00000", "LF"}, {"1.00000", "LF"}, {"1.00000", "LF"})},
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class ComparisonWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ComparisonWalk, WholeConsoleOutput) {
  const WalkCase& c = GetParam();
  ScratchDir dir;
  dir.Write("a.txt", "a");
  for (const auto& [name, contents] : c.files) dir.Write(name, contents);
  dir.Write("mirovant.lst", c.list);
  RunResult r = RunProgram(dir.path(), {"a"});
  EXPECT_EQ(r.out, kBanner + c.expected) << c.what;
  EXPECT_EQ(r.status, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Walks, ComparisonWalk, ::testing::ValuesIn(kWalkCases));

// The sample "a" against the profile file its own run has just written:
// 0.5 / (sqrt(1/2) * 0.70711) = 0.9999954 on all three measures.
TEST(ComparisonSelf, LetterAAgainstItsOwnProfile) {
  ScratchDir dir;
  dir.Write("a.txt", "a");
  dir.Write("mirovant.lst", "Letter a a\r\n");
  RunResult r = RunProgram(dir.path(), {"a"});
  EXPECT_EQ(r.out,
            "\r\n"
            "Mirovant syntax: mirovant.exe [input_file] [>output_file]\r\n"
            "Running Mirovant ...\r\n"
            "\r\n"
            "Letter a:\r\n"
            " correlation [n = 1] = 1.00000\r\n"
            " correlation [n = 2] = 1.00000\r\n"
            " geometrical average = 1.00000\r\n"
            "\r\n"
            "Best solution (1 tested):\r\n"
            " correlation [n = 1] = 1.00000 identified as Letter a\r\n"
            " correlation [n = 2] = 1.00000 identified as Letter a\r\n"
            " geometrical average = 1.00000 identified as Letter a\r\n"
            "\r\n");
  EXPECT_EQ(r.status, 0);
}

// Every comparison counts, beyond the 255 of an 8-bit count.
TEST(ComparisonCount, ThreeHundredComparisons) {
  ScratchDir dir;
  dir.Write("a.txt", "a");
  std::string list;
  std::string blocks;
  for (int i = 0; i < 300; ++i) {
    list += "A a\r\n";
    blocks += Ones("A");
  }
  dir.Write("mirovant.lst", list);
  RunResult r = RunProgram(dir.path(), {"a"});
  EXPECT_EQ(r.out, kBanner + blocks + BestReport(300, {"1.00000", "A"}, {"1.00000", "A"}, {"1.00000", "A"}));
  EXPECT_EQ(r.status, 0);
}

// A sample none of whose adjacent pairs joins two of its 30 most frequent
// codes has Root2 = 0: correlation [n = 2] is 0 and the identification goes
// on. The 30 codes 65..94 occur three times each, every one of them between
// two codes that occur once (128..216, and the final blank), so N = 180,
// Hist1 = 1/60 on slots 30..1 and Root1 = sqrt(30 / 3600).
// Against a language giving code 65 the value 0.6 and Root1 1.00000:
//   correlation [n = 1] = (1/60 * 0.6) / sqrt(1/120) = 0.01 * sqrt(120) = 0.1095445
TEST(ComparisonSampleRoot, NoCountedPairGivesZeroOnPairs) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 90; ++i) {
    text += static_cast<char>(65 + i % 30);
    if (i < 89) text += static_cast<char>(128 + i);
  }
  dir.Write("s.txt", text);
  HandProfile language;
  language.clip[65] = 30;
  language.hist1[30] = "0.6000000";
  language.root1 = language.root2 = "1.00000";
  dir.Write("l.lng", language.Text());
  dir.Write("mirovant.lst", "L l\r\nM l\r\n");
  RunResult r = RunProgram(dir.path(), {"s"});
  EXPECT_EQ(r.out, kBanner + Block("L", "0.10954", "0.00000", "0.00000") + Block("M", "0.10954", "0.00000", "0.00000") +
                       BestReport(2, {"0.10954", "L"}, {"0.00000", ""}, {"0.00000", ""}));
  EXPECT_EQ(r.status, 0);
}

// Profiles that stop the run: nothing of their block is printed, and what
// came before is delivered ahead of the message.
struct StopCase {
  const char* what;
  std::string profile;
  int code;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

HandProfile Negative() {
  HandProfile p = LetterAProfile();
  p.hist1[30] = p.hist1[29] = "-0.5000000";  // correlation [n = 1] about -1, the other +1
  return p;
}

HandProfile Huge() {
  HandProfile p = LetterAProfile();
  p.hist1[30] = p.hist1[29] = "1e30";  // 1e30 / (0.7 * 1e-30) does not fit a Real
  p.root1 = "1e-30";
  return p;
}

const StopCase kStopCases[] = {
    {"a non-number in the clip part", Replaced(LetterAProfile().Text(), "116   0\r\n", "116   x\r\n"), 106},
    {"a non-number in a histogram line", Replaced(LetterAProfile().Text(), "0.5000000 0.5000000", "0.5000000 0,5"),
     106},
    {"a non-number as a root", Replaced(LetterAProfile().Text(), "\r\n0.70711\r\n% root", "\r\n0.7071l\r\n% root"),
     106},
    {"a negative product under the square root", Negative().Text(), 207},
    {"a correlation too large to store", Huge().Text(), 205},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.what; }

class ComparisonStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ComparisonStop, RunErrorBeforeTheBlock) {
  const StopCase& c = GetParam();
  ScratchDir dir;
  dir.Write("a.txt", "a");
  dir.Write("bad.lng", c.profile);
  dir.Write("mirovant.lst", "A a\r\nBad bad\r\nAfter a\r\n");
  RunResult r = RunProgram(dir.path(), {"a"});
  EXPECT_TRUE(EndsWithRunError(r, kBanner + Ones("A"), c.code)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Stops, ComparisonStop, ::testing::ValuesIn(kStopCases));

}  // namespace
}  // namespace mirovant::test
