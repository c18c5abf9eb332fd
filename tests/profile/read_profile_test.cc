// Reading a profile file back by position: a file the writer made, the
// hand-made one-letter fixture, and files edited from it (clip lines moved,
// repeated, out of range; the file cut short; a field that is no number).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/system_error.h"
#include "driver/profile_file.h"
#include "profile/profile.h"
#include "profile/profile_support.h"
#include "support/program.h"
#include "textio/real_run.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

using test::Round40;
using test::ScratchDir;
using test::SplitLines;

std::vector<std::string> FixtureLines() {
  std::vector<std::string> lines =
      SplitLines(test::ReadFile(std::string(MIROVANT_SOURCE_DIR) + "/tests/profile/fixtures/a.lng"));
  EXPECT_EQ(lines.size(), 1144u) << "fixture missing: run tests/profile/fixtures/make_a_lng.py";
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// The slots of the one-letter fixture, by hand: 32 -> 30, 97 -> 29,
// 33..60 -> 28..1, every other code 0.
int FixtureSlot(int code) {
  if (code == 32) return 30;
  if (code == 97) return 29;
  if (code >= 33 && code <= 60) return 61 - code;
  return 0;
}

// A profile whose every cell holds a value the reader must replace.
LanguageProfile SpoiltProfile() {
  LanguageProfile p;
  Real junk = Store(0.375L);
  p.LangClip.fill(77);
  p.LangHist1.fill(junk);
  for (auto& row : p.LangHist2) row.fill(junk);
  p.LangRoot1 = p.LangRoot2 = junk;
  return p;
}

// Reads the profile file at path with ReadProfile, and its bytes with
// ParseProfile: the two readers must fill every table alike.
void ReadBoth(const std::string& path, LanguageProfile& p) {
  ReadProfile(path, p);
  LanguageProfile parsed = SpoiltProfile();
  ASSERT_EQ(ParseProfile(test::ReadFile(path), parsed), 0);
  EXPECT_EQ(parsed.LangClip, p.LangClip);
  for (int s = 0; s <= SlotCount; ++s) {
    EXPECT_EQ(parsed.LangHist1[s], p.LangHist1[s]) << s;
    for (int t = 0; t <= SlotCount; ++t) EXPECT_EQ(parsed.LangHist2[s][t], p.LangHist2[s][t]) << s << "," << t;
  }
  EXPECT_EQ(parsed.LangRoot1, p.LangRoot1);
  EXPECT_EQ(parsed.LangRoot2, p.LangRoot2);
}

// A written profile read back: the clip function exactly, the histogram
// cells as their 7-decimal text, the roots as their 5-decimal text. The
// decimal values are rounded here from the stored ones, not parsed.
TEST(ReadProfile, GivesBackWhatWriteProfileWrote) {
  std::vector<std::uint8_t> series = test::MixedSeries();
  ScratchDir dir;
  std::string base = dir.File("mixed");
  SampleProfile sample;
  test::LoadSeries(base, series, sample);
  BuildClipFunction(sample);
  BuildProfile(base, sample);

  LanguageProfile p = SpoiltProfile();
  ReadBoth(base + ".lng", p);
  for (int c = 0; c <= 255; ++c) EXPECT_EQ(p.LangClip[c], c < 32 ? 0 : sample.Clip[c]) << "code " << c;
  auto decimal = [](long double stored, long double scale) {
    return Round40(static_cast<long double>(std::llround(stored * scale)) / scale);
  };
  int nonzero = 0;
  for (int s = 0; s <= 30; ++s) {
    EXPECT_EQ(p.LangHist1[s], decimal(sample.Hist1[s], 1e7L)) << "LangHist1[" << s << "]";
    EXPECT_NEAR(p.LangHist1[s], sample.Hist1[s], 5e-8L);
    for (int t = 0; t <= 30; ++t) {
      EXPECT_EQ(p.LangHist2[s][t], decimal(sample.Hist2[s][t], 1e7L)) << "LangHist2[" << s << "][" << t << "]";
      EXPECT_NEAR(p.LangHist2[s][t], sample.Hist2[s][t], 5e-8L);
      nonzero += p.LangHist2[s][t] != 0;
    }
  }
  EXPECT_GT(nonzero, 100);
  EXPECT_EQ(p.LangHist1[0], 0.0L);
  EXPECT_EQ(p.LangRoot1, decimal(sample.Root1, 1e5L));
  EXPECT_EQ(p.LangRoot2, decimal(sample.Root2, 1e5L));
  EXPECT_NEAR(p.LangRoot1, sample.Root1, 5e-6L);
  EXPECT_NEAR(p.LangRoot2, sample.Root2, 5e-6L);
}

// Clip lines changed in place: each case replaces some lines of the
// one-letter fixture and names the slots that then differ from its own.
struct ClipCase {
  const char* name;
  std::map<int, std::string> lines;  // line number -> new text
  std::map<int, int> slots;          // code -> slot read, where it differs
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ReadProfileClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ReadProfileClip, TakesEachSlotFromItsOwnLine) {
  const ClipCase& c = GetParam();
  std::vector<std::string> lines = FixtureLines();
  ASSERT_EQ(lines.size(), 1144u);
  for (const auto& [number, text] : c.lines) lines[static_cast<std::size_t>(number - 1)] = text;
  ScratchDir dir;
  dir.Write("l.lng", Join(lines));
  LanguageProfile p = SpoiltProfile();
  ReadBoth(dir.File("l.lng"), p);
  for (int code = 0; code <= 255; ++code) {
    int slot = code < 32 ? 0 : FixtureSlot(code);
    if (c.slots.count(code)) slot = c.slots.at(code);
    EXPECT_EQ(p.LangClip[code], slot) << "code " << code;
  }
  // The histograms are where the fixture has them, whatever the clip part held.
  EXPECT_EQ(p.LangHist1[30], 0.5L);
  EXPECT_EQ(p.LangHist2[29][30], 0.5L);
  EXPECT_EQ(p.LangHist2[30][29], 0.5L);
  EXPECT_EQ(p.LangRoot2, Round40(0.70711L));
}

// The clip lines are lines 16..239; code c stands on line c - 16.
const ClipCase kClipCases[] = {
    {"Unchanged", {}, {}},
    // A code listed twice: the later line's slot stays, and the code whose
    // line it took is not listed, hence clipped.
    {"CodeListedTwiceLaterWins", {{17, " 97   5"}}, {{33, 0}}},
    {"CodeListedTwiceLaterWinsAgain", {{234, " 33  12"}}, {{33, 12}}},
    {"CodeBelow32Ignored", {{24, " 20   5"}, {25, "  0  30"}}, {{40, 0}, {41, 0}}},
    // Only the low 8 bits of a number count: 288 and -224 are code 32.
    {"CodeModulo256", {{34, "288   7"}}, {{50, 0}, {32, 7}}},
    {"NegativeCodeModulo256", {{34, "-224   3"}}, {{50, 0}, {32, 3}}},
    {"LargeCodeModulo256", {{239, "511   9"}}, {{255, 9}}},
    {"SlotAbove30IsClipped", {{39, " 55  31"}, {40, " 56 255"}, {41, " 57  -1"}}, {{55, 0}, {56, 0}, {57, 0}}},
    {"SlotModulo256", {{39, " 55 286"}, {40, " 56 261"}, {41, " 57 $1E"}}, {{55, 30}, {56, 5}, {57, 30}}},
    {"HexAndSignedNumbers", {{112, "$80 +17"}, {44, "+60 $1A"}}, {{60, 26}, {128, 17}}},
};

INSTANTIATE_TEST_SUITE_P(Edits, ReadProfileClip, ::testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadProfile, ClipLinesInAnyOrder) {
  std::vector<std::string> lines = FixtureLines();
  ASSERT_EQ(lines.size(), 1144u);
  std::reverse(lines.begin() + 15, lines.begin() + 239);
  // Then swap neighbours pairwise, so no line keeps a plain ordered run.
  for (std::size_t i = 15; i + 1 < 239; i += 2) std::swap(lines[i], lines[i + 1]);
  ScratchDir dir;
  dir.Write("l.lng", Join(lines));
  LanguageProfile p = SpoiltProfile();
  ReadBoth(dir.File("l.lng"), p);
  for (int code = 32; code <= 255; ++code) EXPECT_EQ(p.LangClip[code], FixtureSlot(code)) << "code " << code;
  EXPECT_EQ(p.LangHist1[29], 0.5L);
}

// A file that ends early reads zeros for everything after its end, without
// error. Hist1 is taken from the last line of each block, so a block cut in
// the middle reads 0 as well.
TEST(ReadProfile, FileEndingEarlyReadsZeros) {
  const std::vector<std::string> full = FixtureLines();
  ASSERT_EQ(full.size(), 1144u);
  for (std::size_t kept : {0u, 15u, 100u, 239u, 250u, 285u, 300u, 1141u, 1142u, 1143u}) {
    SCOPED_TRACE("lines kept: " + std::to_string(kept));
    std::vector<std::string> lines(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(kept));
    ScratchDir dir;
    dir.Write("l.lng", Join(lines));
    LanguageProfile p = SpoiltProfile();
    ReadBoth(dir.File("l.lng"), p);
    for (int code = 0; code <= 255; ++code) {
      bool listed = code >= 32 && static_cast<std::size_t>(16 + code - 32) <= kept;
      EXPECT_EQ(p.LangClip[code], listed ? FixtureSlot(code) : 0) << "code " << code;
    }
    auto line_of = [](int s, int t) { return static_cast<std::size_t>(241 + 30 * (30 - s) + (30 - t)); };
    for (int s = 0; s <= 30; ++s) {
      long double h1 = s >= 29 && line_of(s, 1) <= kept ? 0.5L : 0.0L;
      EXPECT_EQ(p.LangHist1[s], h1) << "LangHist1[" << s << "]";
      for (int t = 0; t <= 30; ++t) {
        bool pair = (s == 29 && t == 30) || (s == 30 && t == 29);
        EXPECT_EQ(p.LangHist2[s][t], pair && line_of(s, t) <= kept ? 0.5L : 0.0L) << s << "," << t;
      }
    }
    EXPECT_EQ(p.LangRoot1, kept >= 1142 ? Round40(0.70711L) : 0.0L);
    EXPECT_EQ(p.LangRoot2, 0.0L);
  }
}

// A name longer than a name part (251 characters) is opened whole.
TEST(ReadProfile, OpensTheWholeLongName) {
  ScratchDir dir;
  std::string path = dir.path();
  std::string segment(100, 'd');
  while (path.size() + 1 + segment.size() < 240) {
    path += "/" + segment;
    std::filesystem::create_directory(path);
  }
  ASSERT_LT(path.size(), 245u);
  path += "/" + std::string(255 - path.size() - 1 - 4, 'p') + ".lng";
  ASSERT_EQ(path.size(), 255u);
  test::WriteFile(path, Join(FixtureLines()));
  EXPECT_EXIT(
      {
        StartRun();
        LanguageProfile p = SpoiltProfile();
        ReadProfile(path, p);
        std::exit(p.LangClip[97] == 29 && p.LangHist2[30][29] == 0.5L ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A field that is not a number where one is expected ends the run with
// run-time error 106.
struct BadField {
  const char* name;
  int line;
  const char* text;  // nullptr: the line is removed
};
void PrintTo(const BadField& c, std::ostream* os) { *os << c.name; }

class ReadProfileBadField : public ::testing::TestWithParam<BadField> {};

TEST_P(ReadProfileBadField, StopsWithInvalidNumericFormat) {
  const BadField& c = GetParam();
  std::vector<std::string> lines = FixtureLines();
  ASSERT_EQ(lines.size(), 1144u);
  if (c.text == nullptr) {
    lines.erase(lines.begin() + (c.line - 1));
  } else {
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
  }
  LanguageProfile parsed;
  EXPECT_EQ(ParseProfile(Join(lines), parsed), kInvalidNumericFormat);
  ScratchDir dir;
  std::string path = dir.File("l.lng");
  dir.Write("l.lng", Join(lines));
  EXPECT_EXIT(
      {
        StartRun();
        LanguageProfile p;
        ReadProfile(path, p);
        std::exit(0);
      },
      ::testing::ExitedWithCode(106), "");
}

const BadField kBadFields[] = {
    {"ClipCode", 17, " 3x  28"},
    {"ClipSlot", 81, " 97  2g"},
    {"ClipSlotDecimal", 16, " 32 30.0"},
    {"HistogramCode", 241, " 3_  32 0.5000000 0.0000000    "},
    {"Hist1Value", 242, " 32  97 0.5OOOOOO 0.5000000   a"},
    {"Hist2Value", 271, " 97  32 0.5000000 0,5000000 a  "},
    {"Root1", 1142, "O.70711"},
    {"Root2", 1144, "0.7O711"},
    // One clip line too few: the histogram comment's "%" stands where the
    // last slot is read.
    {"ClipLineMissing", 100, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Fields, ReadProfileBadField, ::testing::ValuesIn(kBadFields),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirovant
