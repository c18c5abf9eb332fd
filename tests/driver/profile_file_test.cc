// The profile file the program writes for a sample, byte for byte: the
// one-letter sample against a fixture worked out by hand, and a sample with
// more than 30 distinct codes against a model computed here from its series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "profile/profile_support.h"
#include "support/program.h"

namespace mirovant::test {
namespace {

std::string FixturePath(const char* name) {
  return std::string(MIROVANT_SOURCE_DIR) + "/tests/profile/fixtures/" + name;
}

TEST(ProfileFileRun, OneLetterSampleMatchesFixture) {
  ScratchDir dir;
  dir.Write("a.txt", "a");
  RunResult r = RunProgram(dir.path(), {"a.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CompletedRunOutput());
  EXPECT_EQ(dir.Read("a.dat"), " 97\r\n 32\r\n");

  std::string fixture = ReadFile(FixturePath("a.lng"));
  std::vector<std::string> fixture_lines = SplitLines(fixture);
  ASSERT_EQ(fixture_lines.size(), 1144u) << "fixture missing: run tests/profile/fixtures/make_a_lng.py";
  std::string written = dir.Read("a.lng");
  std::vector<std::string> lines = SplitLines(written);
  ASSERT_EQ(lines.size(), 1144u);

  // The lines that show each kind of field, with a blank written as itself.
  struct Line {
    int number;
    const char* text;
  };
  const Line kLines[] = {
      {2, "         2"},
      {4, "   64.5000"},
      {6, "   64.5000"},
      {7, "   91.2168"},
      {9, " 1056.2500"},
      {10, " 2112.5000"},
      {12, "         2"},
      {14, "        30"},
      {16, " 32  30"},
      {17, " 33  28"},
      {81, " 97  29"},
      {239, "255   0"},
      {241, " 32  32 0.5000000 0.0000000    "},
      {242, " 32  97 0.5000000 0.5000000   a"},
      {271, " 97  32 0.5000000 0.5000000 a  "},
      {1140, " 60  60 0.0000000 0.0000000 < <"},
      {1142, "0.70711"},
      {1144, "0.70711"},
  };
  for (const Line& l : kLines) EXPECT_EQ(lines[static_cast<std::size_t>(l.number - 1)], l.text) << "line " << l.number;

  EXPECT_TRUE(written == fixture) << "a.lng differs from the fixture";
  for (std::size_t i = 0; i < 1144; ++i)
    if (lines[i] != fixture_lines[i]) {
      ADD_FAILURE() << "first differing line " << i + 1 << ": [" << lines[i] << "]";
      break;
    }
}

// The profile file of a series by integer arithmetic: the codes ranked by a
// stable sort, the cyclic pairs of slotted codes counted, every fraction
// count / N rounded half up at its last decimal. Roots and the lengths of
// the centroid vector are irrational here, so long double is exact enough.
std::vector<std::string> ModelProfile(const std::vector<std::uint8_t>& x) {
  const long long n = static_cast<long long>(x.size());
  long long count[256] = {};
  long long sum = 0;
  long long squares = 0;
  for (std::uint8_t c : x) {
    ++count[c];
    sum += c;
    squares += c * c;
  }
  std::vector<int> ranked;
  for (int c = 32; c <= 255; ++c) ranked.push_back(c);
  std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) { return count[a] > count[b]; });
  int slot[256] = {};
  for (int k = 0; k < 30; ++k) slot[ranked[static_cast<std::size_t>(k)]] = 30 - k;
  long long pairs[31][31] = {};
  for (std::size_t i = 0; i < x.size(); ++i) {
    int s = slot[x[i]];
    int t = slot[x[(i + 1) % x.size()]];
    if (s != 0 && t != 0) ++pairs[s][t];
  }

  char text[80];
  auto fmt = [&](const char* format, auto value) {
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  std::vector<std::string> lines = {
      "% maximum dimension, i.e. ultimate length of substrings",
      "         2",
      "% coordinate of the centroid of the data (for any n!)",
      FixedQuotient(sum, n, 4, 10),
      "% length of the centroid vector (for increasing n)",
      FixedQuotient(sum, n, 4, 10),
      fmt("%10.4Lf", std::sqrt(2.0L) * sum / n),
      "% second centered moment of data vectors (for increasing n)",
      FixedQuotient(n * squares - sum * sum, n * n, 4, 10),
      FixedQuotient(2 * (n * squares - sum * sum), n * n, 4, 10),
      "% number of data-points, i.e. length of data series",
      fmt("%10lld", n),
      "% number of effective slots in each histogram",
      "        30",
      "% clip function - mapping character indices to slots",
  };
  for (int c = 32; c <= 255; ++c) lines.push_back(fmt("%3d", c) + fmt("%4d", slot[c]));
  lines.push_back("% histogram of substrings for individual combinations (as n grows)");
  long double root1 = 0;
  long double root2 = 0;
  for (int r = 0; r < 30; ++r) {
    int a = ranked[static_cast<std::size_t>(r)];
    root1 += static_cast<long double>(count[a]) * count[a] / (n * n);
    for (int q = 0; q < 30; ++q) {
      int b = ranked[static_cast<std::size_t>(q)];
      long long p = pairs[slot[a]][slot[b]];
      root2 += static_cast<long double>(p) * p / (n * n);
      lines.push_back(fmt("%3d", a) + fmt("%4d", b) + FixedQuotient(count[a], n, 7, 10) + FixedQuotient(p, n, 7, 10) +
                      " " + static_cast<char>(a) + " " + static_cast<char>(b));
    }
  }
  lines.push_back("% root of autocorrelation for n=1");
  lines.push_back(fmt("%7.5Lf", std::sqrt(root1)));
  lines.push_back("% root of autocorrelation for n=2");
  lines.push_back(fmt("%7.5Lf", std::sqrt(root2)));
  return lines;
}

// 40 distinct codes: 10 of them are clipped, pairs with them are dropped,
// and the tie at ranks 30 and 31 gives the lower code slot 1.
TEST(ProfileFileRun, MoreThanThirtyCodes) {
  std::vector<std::uint8_t> series = MixedSeries();
  ScratchDir dir;
  dir.Write("mixed.txt", std::string(series.begin(), series.end()));
  RunResult r = RunProgram(dir.path(), {"mixed.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CompletedRunOutput());
  EXPECT_TRUE(dir.Read("mixed.dat") == SeriesText(series)) << "the data-series file differs";

  std::vector<std::string> lines = SplitLines(dir.Read("mixed.lng"));
  ASSERT_EQ(lines.size(), 1144u);
  // Clip lines by hand: the blank is most frequent; 'E' has the largest
  // count of the letters; 'N' and 233 tie (the lower code first); 'Z' (90)
  // and 127 tie at ranks 30 and 31; the digits are clipped.
  EXPECT_EQ(lines[16 + 32 - 32 - 1], " 32  30");
  EXPECT_EQ(lines[16 + 'E' - 32 - 1], " 69  29");
  EXPECT_EQ(lines[16 + 'N' - 32 - 1], " 78  24");
  EXPECT_EQ(lines[16 + 233 - 32 - 1], "233  23");
  EXPECT_EQ(lines[16 + 'Z' - 32 - 1], " 90   1");
  EXPECT_EQ(lines[16 + 127 - 32 - 1], "127   0");
  EXPECT_EQ(lines[16 + '0' - 32 - 1], " 48   0");
  EXPECT_EQ(lines[1139].substr(0, 7), " 90  90");

  std::vector<std::string> model = ModelProfile(series);
  for (std::size_t i = 0; i < 1144; ++i) EXPECT_EQ(lines[i], model[i]) << "line " << i + 1;
}

}  // namespace
}  // namespace mirovant::test
