// The ranking of the codes by count and the clip function derived from it,
// on occurrence tables set directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace mirovant {
namespace {

struct RankCase {
  const char* name;
  std::map<int, int> counts;  // code -> count; unlisted codes 0
  std::vector<int> leading;   // p.RankedCodes[1], [2], ... worked out by hand
};
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class ClipFunction : public ::testing::TestWithParam<RankCase> {};

// For every table: the ranking agrees with a stable sort by descending count
// (its prefix also with the hand-made list), the counts move along with their
// codes, and the first 30 ranks get the slots 30 down to 1.
TEST_P(ClipFunction, RanksAndClips) {
  const RankCase& c = GetParam();
  SampleProfile p;
  for (auto [code, count] : c.counts) p.OccurrenceCount[code] = static_cast<std::uint16_t>(count);
  p.RankedCodes.fill(7);
  std::fill(p.Clip.begin() + 32, p.Clip.end(), 99);
  BuildClipFunction(p);

  std::vector<int> expected;
  for (int code = 32; code <= 255; ++code) expected.push_back(code);
  auto count_of = [&](int code) { return c.counts.count(code) ? c.counts.at(code) : 0; };
  std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return count_of(a) > count_of(b); });

  for (std::size_t k = 0; k < c.leading.size(); ++k) EXPECT_EQ(p.RankedCodes[k + 1], c.leading[k]) << "rank " << k + 1;
  for (int k = 1; k <= 224; ++k) {
    int code = expected[static_cast<std::size_t>(k - 1)];
    ASSERT_EQ(p.RankedCodes[static_cast<std::size_t>(k)], code) << "rank " << k;
    EXPECT_EQ(p.OccurrenceCount[static_cast<std::size_t>(CountPositionOfRank(k))], count_of(code)) << "rank " << k;
    EXPECT_EQ(p.Clip[static_cast<std::size_t>(code)], k <= 30 ? SlotOfRank(k) : 0) << "code " << code;
  }
}

std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int c = first; c <= last; ++c) r.push_back(c);
  return r;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::map<int, int> Counts(std::vector<int> codes, int first_count, int step) {
  std::map<int, int> m;
  for (int code : codes) {
    m[code] = first_count;
    first_count += step;
  }
  return m;
}

std::map<int, int> With(std::map<int, int> m, std::map<int, int> more) {
  for (auto [code, count] : more) m[code] = count;
  return m;
}

const RankCase kRankCases[] = {
    {"ThreeCodesOnceEach", {{97, 1}, {98, 1}, {32, 1}}, Concat({32, 97, 98}, Range(33, 59))},
    // Ties keep ascending code order wherever they stand.
    {"TiesByAscendingCode", {{200, 5}, {100, 5}, {150, 7}, {32, 5}, {255, 7}}, {150, 255, 32, 100, 200, 33}},
    // A signed 16-bit comparison would put 32768 and more below 1.
    {"UnsignedCountsAbove32767",
     {{40, 40000}, {50, 30000}, {60, 65535}, {33, 32768}, {34, 32767}, {32, 1}},
     {60, 40, 33, 34, 50, 32, 35}},
    // 29 codes with distinct counts, then 250 and 40 with equal counts at
    // ranks 30 and 31: the lower code takes slot 1.
    {"TieAtRanks30And31", With(Counts(Range(101, 129), 200, -1), {{250, 10}, {40, 10}}),
     Concat(Range(101, 129), {40, 250, 32, 33})},
    // Counts rising with the code: every pass moves a code by one place, so
    // one pass is far from enough.
    {"CountsRisingWithCode", Counts(Range(32, 255), 1, 1), {255, 254, 253, 252}},
    {"AllCodesAtTheLimit", Counts(Range(32, 255), 65535, 0), Range(32, 70)},
    {"ExactlyThirtyCodes", Counts(Range(200, 229), 1000, -7), Concat(Range(200, 229), {32, 33})},
};

INSTANTIATE_TEST_SUITE_P(Tables, ClipFunction, ::testing::ValuesIn(kRankCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The series 97, 98, 32, each once: the whole clip function by hand.
TEST(ClipFunctionTable, ThreeCodesOnceEach) {
  SampleProfile p;
  p.OccurrenceCount[97] = p.OccurrenceCount[98] = p.OccurrenceCount[32] = 1;
  std::fill(p.Clip.begin() + 32, p.Clip.end(), 99);
  BuildClipFunction(p);
  for (int code = 32; code <= 255; ++code) {
    int slot = 0;
    if (code == 32) slot = 30;
    if (code == 97) slot = 29;
    if (code == 98) slot = 28;
    if (code >= 33 && code <= 59) slot = 27 - (code - 33);
    EXPECT_EQ(p.Clip[static_cast<std::size_t>(code)], slot) << "code " << code;
  }
  // The reordered table: the three counts first, then zeros.
  for (int position = 32; position <= 255; ++position)
    EXPECT_EQ(p.OccurrenceCount[static_cast<std::size_t>(position)], position < 35 ? 1 : 0) << position;
}

}  // namespace
}  // namespace mirovant
