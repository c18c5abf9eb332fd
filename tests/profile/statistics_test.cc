// The statistics pass over a data-series file written here: the header
// statistics, both histograms and the roots of autocorrelation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/profile_file.h"
#include "profile/profile.h"
#include "profile/profile_support.h"
#include "support/program.h"
#include "textio/real_run.h"
#include "textio/textio.h"

namespace mirovant {
namespace {

using test::LoadSeries;
using test::Round40;
using test::ScratchDir;
using test::SplitLines;

// Fills every histogram cell and both roots with a value the pass must
// replace, slot 0 included.
void SpoilHistograms(SampleProfile& sample) {
  Real junk = Store(0.375L);
  sample.Hist1.fill(junk);
  for (auto& row : sample.Hist2) row.fill(junk);
  sample.Root1 = sample.Root2 = junk;
}

// The sample "a": the series 97, 32 and its wrap-around pair.
TEST(BuildProfile, TwoPointSeries) {
  ScratchDir dir;
  std::string base = dir.File("two");
  SampleProfile sample;
  LoadSeries(base, {97, 32}, sample);
  BuildClipFunction(sample);
  SpoilHistograms(sample);
  BuildProfile(base, sample);

  for (int s = 0; s <= 30; ++s) {
    EXPECT_EQ(sample.Hist1[s], s == 30 || s == 29 ? 0.5L : 0.0L) << "sample.Hist1[" << s << "]";
    for (int t = 0; t <= 30; ++t) {
      bool pair = (s == 29 && t == 30) || (s == 30 && t == 29);
      EXPECT_EQ(sample.Hist2[s][t], pair ? 0.5L : 0.0L) << "sample.Hist2[" << s << "][" << t << "]";
    }
  }
  const long double root = Round40(std::sqrt(0.5L));
  EXPECT_NE(root, std::sqrt(0.5L));  // the stored root is the rounded one
  EXPECT_EQ(sample.Root1, root);
  EXPECT_EQ(sample.Root2, root);
}

// The header lines carry the sums: the centroid, the lengths of the centroid
// vector and the moments, worked out with exact fractions.
TEST(BuildProfile, HeaderStatistics) {
  struct Case {
    std::vector<std::uint8_t> series;
    const char* lines[5];  // lines 4, 6, 7, 9, 10
  };
  const Case cases[] = {
      // sums 129 and 10433: centroid 129/2, variance 10433/2 - 64.5^2
      {{97, 32}, {"   64.5000", "   64.5000", "   91.2168", " 1056.2500", " 2112.5000"}},
      // sums 227 and 20037: centroid 227/3, variance 8582/9
      {{97, 98, 32}, {"   75.6667", "   75.6667", "  107.0088", "  953.5556", " 1907.1111"}},
      // sums 552 and 108162: centroid 110.4, variance 9444.24
      {{255, 33, 32, 200, 32}, {"  110.4000", "  110.4000", "  156.1292", " 9444.2400", "18888.4800"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    ScratchDir dir;
    std::string base = dir.File("h");
    SampleProfile sample;
    LoadSeries(base, c.series, sample);
    BuildClipFunction(sample);
    BuildProfile(base, sample);
    std::vector<std::string> lines = SplitLines(test::ReadFile(base + ".lng"));
    ASSERT_EQ(lines.size(), 1144u);
    const int numbers[] = {4, 6, 7, 9, 10};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(numbers[i] - 1)], c.lines[i]) << numbers[i];
  }
}

// More than 30 codes: only pairs of two slotted codes count, so sample.Hist2 adds
// up to less than 1 and sample.Hist1 to the share of the 30 most frequent codes.
// The expected cells come from pair counts made here from the series.
TEST(BuildProfile, ClippedPairsAreDropped) {
  std::vector<std::uint8_t> series = test::MixedSeries();
  const std::size_t n = series.size();
  ScratchDir dir;
  std::string base = dir.File("mixed");
  SampleProfile sample;
  LoadSeries(base, series, sample);
  std::vector<int> count(256, 0);
  for (std::uint8_t c : series) ++count[c];
  BuildClipFunction(sample);
  SpoilHistograms(sample);
  BuildProfile(base, sample);

  std::vector<int> ranked;
  for (int c = 32; c <= 255; ++c) ranked.push_back(c);
  std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) { return count[a] > count[b]; });
  int slot[256] = {};
  for (int k = 0; k < 30; ++k) slot[ranked[static_cast<std::size_t>(k)]] = 30 - k;
  ASSERT_EQ(slot[127], 0);  // the planned tie at ranks 30 and 31
  ASSERT_EQ(slot[static_cast<unsigned char>('Z')], 1);
  int pairs[31][31] = {};
  int dropped = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int s = slot[series[i]];
    int t = slot[series[(i + 1) % n]];
    if (s != 0 && t != 0) {
      ++pairs[s][t];
    } else {
      ++dropped;
    }
  }
  ASSERT_GT(dropped, 0);

  long double sum1 = 0;
  long double sum2 = 0;
  long double squares1 = 0;
  long double squares2 = 0;
  int slotted = 0;
  for (int s = 0; s <= 30; ++s) {
    int code = s == 0 ? -1 : ranked[static_cast<std::size_t>(30 - s)];
    long double h1 = s == 0 ? 0 : Round40(static_cast<long double>(count[code]) / n);
    EXPECT_EQ(sample.Hist1[s], h1) << "sample.Hist1[" << s << "]";
    sum1 += sample.Hist1[s];
    if (s > 0) slotted += count[code];
    for (int t = 0; t <= 30; ++t) {
      long double h2 = s == 0 || t == 0 ? 0 : Round40(static_cast<long double>(pairs[s][t]) / n);
      EXPECT_EQ(sample.Hist2[s][t], h2) << "sample.Hist2[" << s << "][" << t << "]";
      sum2 += sample.Hist2[s][t];
    }
  }
  EXPECT_NEAR(sum1, static_cast<long double>(slotted) / n, 1e-9);
  EXPECT_LT(sum1, 1.0L - 0.01L);
  EXPECT_NEAR(sum2, static_cast<long double>(n - static_cast<std::size_t>(dropped)) / n, 1e-9);
  EXPECT_LT(sum2, 1.0L - 0.01L);

  // Roots: the squares of the stored cells added slot 30 first, each sum
  // stored, the root of the sum stored.
  for (int s = 30; s >= 1; --s) {
    squares1 = Round40(squares1 + sample.Hist1[s] * sample.Hist1[s]);
    for (int t = 30; t >= 1; --t) squares2 = Round40(squares2 + sample.Hist2[s][t] * sample.Hist2[s][t]);
  }
  EXPECT_EQ(sample.Root1, Round40(std::sqrt(squares1)));
  EXPECT_EQ(sample.Root2, Round40(std::sqrt(squares2)));
}

// The profile of a series held in memory is the one the file pass makes,
// table by table, for series of few codes, of many, and of one code pair.
TEST(ProfileOfSeries, EqualsTheFilePass) {
  const std::vector<std::vector<std::uint8_t>> cases = {{97, 32}, {97, 98, 32}, test::MixedSeries()};
  for (const auto& series : cases) {
    SCOPED_TRACE(series.size());
    ScratchDir dir;
    std::string base = dir.File("s");
    SampleProfile from_file;
    LoadSeries(base, series, from_file);
    BuildClipFunction(from_file);
    BuildProfile(base, from_file);

    SampleProfile in_memory;
    DataSeries counts(in_memory);
    for (std::uint8_t point : series) ASSERT_TRUE(counts.Count(point));
    ASSERT_EQ(ProfileOfSeries(series, in_memory), 0);

    EXPECT_EQ(in_memory.OccurrenceCount, from_file.OccurrenceCount);
    EXPECT_EQ(in_memory.PointCount, from_file.PointCount);
    EXPECT_EQ(in_memory.RankedCodes, from_file.RankedCodes);
    EXPECT_EQ(in_memory.Clip, from_file.Clip);
    for (int s = 0; s <= SlotCount; ++s) {
      EXPECT_EQ(in_memory.Hist1[s], from_file.Hist1[s]) << s;
      for (int t = 0; t <= SlotCount; ++t) EXPECT_EQ(in_memory.Hist2[s][t], from_file.Hist2[s][t]) << s << "," << t;
    }
    EXPECT_EQ(in_memory.Root1, from_file.Root1);
    EXPECT_EQ(in_memory.Root2, from_file.Root2);
    EXPECT_EQ(in_memory.Centroid, from_file.Centroid);
    EXPECT_EQ(in_memory.Variance, from_file.Variance);
  }
}

// A data-series file that is missing, or holds a value that is no number,
// ends the run with the run-time error of the failing operation.
TEST(BuildProfile, UnreadableSeriesStops) {
  struct Case {
    const char* dat;  // nullptr: no file
    int code;
  };
  for (const Case& c : {Case{nullptr, 2}, Case{" 97\r\n 9x\r\n 32\r\n", 106}, Case{" 97\r\n 32\r\n a\r\n", 106}}) {
    ScratchDir dir;
    std::string base = dir.File("bad");
    if (c.dat != nullptr) test::WriteFile(base + ".dat", c.dat);
    EXPECT_EXIT(
        {
          StartRun();
          SampleProfile sample;
          sample.OccurrenceCount[97] = sample.OccurrenceCount[32] = 2;
          sample.PointCount = 4;
          BuildClipFunction(sample);
          BuildProfile(base, sample);
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.code), "")
        << (c.dat ? c.dat : "no file");
  }
}

}  // namespace
}  // namespace mirovant
