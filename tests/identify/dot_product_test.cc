// The comparison's two sums visit only the sample's non-zero terms. That is
// exact only if the remaining terms are added in the order of the full sums
// (c ascending, d ascending within c), each addition stored. This test
// builds random sample tables and language profiles and checks the scores
// Compare gives against the full 224 x 224 loops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "identify/compare.h"
#include "identify/hand_profile.h"
#include "profile/profile.h"
#include "profile/tables.h"
#include "textio/real_run.h"

namespace mirovant {
namespace {

using Engine = std::mt19937_64;  // its output sequence is fixed by the standard

// The magnitudes a histogram value is drawn from.
enum class Range {
  kOrdinary,  // 2^-14 .. 1: frequencies of real text
  kWide,      // 2^-127 .. 1: products from 2^-254 up to 1
  kBottom,    // 2^-70 .. 2^-58: products on both sides of 2^-128, the
              // smallest Real, so whether a term survives depends on the
              // sum it is added to
  kMixed,     // any of the above, value by value
};

int Below(Engine& e, int n) { return static_cast<int>(e() % static_cast<std::uint64_t>(n)); }

long double RandomValue(Engine& e, Range range) {
  if (Below(e, 4) == 0) return 0;  // a slot that holds no data
  if (range == Range::kMixed) range = static_cast<Range>(Below(e, 3));
  int exponent = 0;
  switch (range) {
    case Range::kOrdinary: exponent = -Below(e, 15); break;
    case Range::kWide: exponent = -Below(e, 128); break;
    default: exponent = -58 - Below(e, 13); break;
  }
  long double mantissa = 0.5L + static_cast<long double>(e() >> 11) * 0x1p-54L;  // [0.5, 1)
  return std::ldexp(mantissa, exponent);
}

// n distinct codes of 32..255 in random order.
std::vector<int> RandomCodes(Engine& e, int n) {
  std::vector<int> codes;
  for (int c = kFirstCode; c <= kLastCode; ++c) codes.push_back(c);
  for (int i = kCodeCount - 1; i > 0; --i) std::swap(codes[i], codes[Below(e, i + 1)]);
  codes.resize(n);
  return codes;
}

std::string Text(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Le", value);
  return text;
}

struct Sums {
  Real dot1, dot2, c1, c2, average;
};

Real Correlation(Real dot, long double divisor) { return divisor == 0 ? Real{} : Store(Divide(dot, divisor)); }

// The full sums over all 224 codes, zero terms included, in the given
// order of codes.
Sums FullSums(const SampleProfile& p, const LanguageProfile& l, bool ascending) {
  Real dot1;
  Real dot2;
  for (int i = 0; i < kCodeCount; ++i) {
    int c = ascending ? kFirstCode + i : kLastCode - i;
    dot1 = Store(dot1 + p.Hist1[p.Clip[c]] * l.LangHist1[l.LangClip[c]]);
    for (int k = 0; k < kCodeCount; ++k) {
      int d = ascending ? kFirstCode + k : kLastCode - k;
      dot2 = Store(dot2 + p.Hist2[p.Clip[c]][p.Clip[d]] * l.LangHist2[l.LangClip[c]][l.LangClip[d]]);
    }
  }
  Sums s;
  s.dot1 = dot1;
  s.dot2 = dot2;
  s.c1 = Correlation(dot1, p.Root1 * l.LangRoot1);
  s.c2 = Correlation(dot2, p.Root2 * l.LangRoot2);
  s.average = Store(SquareRoot(s.c1 * s.c2));
  return s;
}

bool SameValues(const Sums& a, const Sums& b) {
  return a.c1 == b.c1 && a.c2 == b.c2 && a.average == b.average;
}

// A root for the sample that puts the correlation near 10^7, where its
// 5 decimals show all 40 bits of the stored value, so that a sum that ends
// one unit off prints differently.
Real RootFor(Real dot, Real language_root) {
  long double root = dot > 0 ? Store(dot / (1e7L * language_root)) : Real{};
  return root >= 0x1p-127L ? Store(root) : Store(0x1p-127L);
}

TEST(DotProductOrder, ScoresEqualTheFullSums) {
  Engine engine(0x6d69726f76616e74);
  int order_sensitive = 0;
  constexpr int kCases = 24;

  for (int n = 0; n < kCases; ++n) {
    const Range range = static_cast<Range>(n % 4);

    // The sample: 30 codes with the slots 30..1, histograms on slots 1..30.
    SampleProfile sample;
    std::vector<int> sample_codes = RandomCodes(engine, SlotCount);
    for (int k = 0; k < SlotCount; ++k) sample.Clip[sample_codes[k]] = static_cast<std::uint8_t>(SlotCount - k);
    for (int s = 1; s <= SlotCount; ++s) {
      sample.Hist1[s] = Store(RandomValue(engine, range));
      for (int t = 1; t <= SlotCount; ++t) sample.Hist2[s][t] = Store(RandomValue(engine, range));
    }

    // The language: half of the sample's codes and as many others, with
    // slots drawn freely, so some slots belong to two codes.
    test::HandProfile language;
    std::vector<int> others = RandomCodes(engine, kCodeCount);
    for (int k = 0; k < SlotCount / 2; ++k) language.clip[sample_codes[2 * k]] = 1 + Below(engine, SlotCount);
    for (int k = 0, added = 0; added < SlotCount / 2 && k < kCodeCount; ++k) {
      int c = others[k];
      if (sample.Clip[c] != 0) continue;
      language.clip[c] = 1 + Below(engine, SlotCount);
      ++added;
    }
    for (int s = 1; s <= SlotCount; ++s) {
      language.hist1[s] = Text(RandomValue(engine, range));
      for (int t = 1; t <= SlotCount; ++t) language.hist2[{s, t}] = Text(RandomValue(engine, range));
    }
    for (std::string* root : {&language.root1, &language.root2}) {
      long double mantissa = 0.5L + static_cast<long double>(Below(engine, 1000)) / 2000;
      *root = Text(std::ldexp(mantissa, -Below(engine, 10)));
    }

    // The language's tables as the comparison reads them; the sample's
    // roots chosen from the full sums.
    LanguageProfile read;
    ASSERT_EQ(ParseProfile(language.Text(), read), 0);
    sample.Root1 = sample.Root2 = Store(1);
    const Sums dots = FullSums(sample, read, true);
    sample.Root1 = RootFor(dots.dot1, read.LangRoot1);
    sample.Root2 = RootFor(dots.dot2, read.LangRoot2);
    const Sums expected = FullSums(sample, read, true);
    if (!SameValues(FullSums(sample, read, false), expected)) ++order_sensitive;

    SampleIndex index;
    IndexSample(sample, index);
    LanguageIndex language_index;
    IndexLanguage(read, language_index);
    Scores scores;
    ASSERT_EQ(Compare(index, language_index, scores), 0) << "case " << n;
    EXPECT_EQ(static_cast<long double>(scores.Correlation1), static_cast<long double>(expected.c1)) << "case " << n;
    EXPECT_EQ(static_cast<long double>(scores.Correlation2), static_cast<long double>(expected.c2)) << "case " << n;
    EXPECT_EQ(static_cast<long double>(scores.Average), static_cast<long double>(expected.average)) << "case " << n;
    // Straight from the profile's tables, as the program compares.
    Scores direct;
    ASSERT_EQ(Compare(index, read, direct), 0) << "case " << n;
    EXPECT_EQ(static_cast<long double>(direct.Correlation1), static_cast<long double>(expected.c1)) << "case " << n;
    EXPECT_EQ(static_cast<long double>(direct.Correlation2), static_cast<long double>(expected.c2)) << "case " << n;
    EXPECT_EQ(static_cast<long double>(direct.Average), static_cast<long double>(expected.average)) << "case " << n;
  }
  // The data tells orders apart: summing in reverse gives other values for
  // some of the cases, so an out-of-order sum could not pass unnoticed.
  EXPECT_GE(order_sensitive, 3);
}

}  // namespace
}  // namespace mirovant
