// ScoreAll keeps exactly the best results that Compare and Update give for
// every language in turn, though it works out the exact scores only of the
// languages that can change one: ties with a best value, languages that fail,
// and languages that lose are all in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/real.h"
#include "identify/compare.h"
#include "identify/hand_profile.h"
#include "profile/profile.h"

namespace mirovant {
namespace {

// The profile of a text, as a language reads it: its own tables.
LanguageProfile AsLanguage(const SampleProfile& p) {
  LanguageProfile l;
  l.LangClip = p.Clip;
  l.LangHist1 = p.Hist1;
  l.LangHist2 = p.Hist2;
  l.LangRoot1 = p.Root1;
  l.LangRoot2 = p.Root2;
  return l;
}

struct Walk {
  BestResults best;
  std::vector<std::pair<int, Real>> averages;  // above 0, best first, ties in walk order
  int code = 0;
  int failed = -1;
};

// Compare and Update for each language in turn, stopping at a failure.
Walk OneByOne(const SampleIndex& sample, const std::vector<LanguageIndex>& languages,
              const std::vector<String255>& names) {
  Walk w;
  w.best.Reset();
  for (std::size_t i = 0; i < languages.size(); ++i) {
    Scores s;
    if (int code = Compare(sample, languages[i], s); code != 0) {
      w.code = code;
      w.failed = static_cast<int>(i);
      return w;
    }
    w.best.Update(names[i], s);
    if (s.Average > 0) w.averages.emplace_back(static_cast<int>(i), s.Average);
  }
  std::stable_sort(w.averages.begin(), w.averages.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return w;
}

TEST(ScoreAll, KeepsTheBestResultsOfEveryComparison) {
  const std::vector<std::string> texts = {
      "The little town by the river was never famous for anything in particular.",
      "Das kleine Dorf am Fluss war nie für etwas Besonderes bekannt.",
      "Le petit village au bord de la rivière n'a jamais été célèbre.",
      "La piccola città sul fiume non fu mai famosa per nulla.",
      "a"};
  std::vector<SampleProfile> profiles(texts.size());
  std::vector<std::uint8_t> series;
  for (std::size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(ProfileOfText(texts[i], profiles[i], series).status, TextStatus::kComplete);

  // Per text: the profile of a slightly longer text (a close second, met
  // first), then the text's own profile twice (better, then a tie: the
  // first keeps the best); then a language that shares nothing with any
  // sample, and the two failing profiles last.
  constexpr std::size_t kPerText = 3;
  std::vector<LanguageProfile> tables;
  std::vector<String255> names;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SampleProfile longer;
    ASSERT_EQ(ProfileOfText(texts[i] + " " + texts[i].substr(0, 12), longer, series).status, TextStatus::kComplete);
    tables.push_back(AsLanguage(longer));
    names.emplace_back(std::string("L") + std::to_string(i) + "-longer");
    for (int copy = 0; copy < 2; ++copy) {
      tables.push_back(AsLanguage(profiles[i]));
      names.emplace_back(std::string("L") + std::to_string(i) + (copy ? "b" : "a"));
    }
  }
  test::HandProfile foreign;
  foreign.clip = {{200, 30}, {201, 29}};
  foreign.hist1[30] = foreign.hist1[29] = "0.5000000";
  foreign.root1 = foreign.root2 = "0.70711";
  tables.emplace_back();
  ASSERT_EQ(ParseProfile(foreign.Text(), tables.back()), 0);
  names.emplace_back("Foreign");
  // A negative pair value makes the product of the correlations negative
  // (207); a huge one over a tiny root makes a correlation too large (205).
  test::HandProfile negative = test::LetterAProfile();
  negative.hist2[{30, 29}] = negative.hist2[{29, 30}] = "-0.5000000";
  test::HandProfile huge = test::LetterAProfile();
  huge.hist2[{30, 29}] = "1e37";
  huge.root2 = "0.00001";
  for (const test::HandProfile* bad : {&negative, &huge}) {
    tables.emplace_back();
    ASSERT_EQ(ParseProfile(bad->Text(), tables.back()), 0);
    names.emplace_back(bad == &negative ? "Negative" : "Huge");
  }

  std::vector<LanguageIndex> languages(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) IndexLanguage(tables[i], languages[i]);
  EXPECT_TRUE(languages[0].tame);
  EXPECT_FALSE(languages[tables.size() - 1].tame);

  // Every order: each sample's own language first, in the middle, last;
  // with and without the failing profiles.
  for (std::size_t rotate = 0; rotate < kPerText * texts.size(); rotate += 2) {
    for (bool with_failing : {false, true}) {
      std::vector<LanguageIndex> order;
      std::vector<String255> order_names;
      std::size_t kept = with_failing ? languages.size() : languages.size() - 2;
      for (std::size_t k = 0; k < kept; ++k) {
        std::size_t i = k < kPerText * texts.size() ? (k + rotate) % (kPerText * texts.size()) : k;
        order.push_back(languages[i]);
        order_names.push_back(names[i]);
      }
      std::vector<const LanguageIndex*> pointers;
      for (const LanguageIndex& l : order) pointers.push_back(&l);

      for (std::size_t s = 0; s < texts.size(); ++s) {
        SCOPED_TRACE("sample " + std::to_string(s) + ", rotation " + std::to_string(rotate) +
                     (with_failing ? ", with failing" : ""));
        SampleIndex sample;
        IndexSample(profiles[s], sample);
        Walk expected = OneByOne(sample, order, order_names);
        for (int capacity : {0, 1, 3}) {
        BestResults best;
        best.Reset();
        Ranking ranking;
        ranking.capacity = capacity;
        int failed = -1;
        int code =
            ScoreAll(sample, pointers.data(), static_cast<int>(pointers.size()), order_names, best, ranking, failed);
        ASSERT_EQ(code, expected.code);
        if (code != 0) {
          EXPECT_EQ(failed, expected.failed);
          continue;
        }
        ASSERT_EQ(ranking.count, std::min<int>(capacity, static_cast<int>(expected.averages.size())));
        for (int k = 0; k < ranking.count; ++k) {
          EXPECT_EQ(ranking.top[k].language, expected.averages[static_cast<std::size_t>(k)].first) << k;
          EXPECT_EQ(ranking.top[k].average, expected.averages[static_cast<std::size_t>(k)].second) << k;
        }
        EXPECT_EQ(best.TestedCount, expected.best.TestedCount);
        EXPECT_EQ(best.BestCorrelation1, expected.best.BestCorrelation1);
        EXPECT_EQ(best.BestCorrelation2, expected.best.BestCorrelation2);
        EXPECT_EQ(best.BestAverage, expected.best.BestAverage);
        EXPECT_EQ(best.BestLanguage1.view(), expected.best.BestLanguage1.view());
        EXPECT_EQ(best.BestLanguage2.view(), expected.best.BestLanguage2.view());
        EXPECT_EQ(best.BestLanguage3.view(), expected.best.BestLanguage3.view());
        }
      }
    }
  }
  // The sample "a" meets both failing profiles.
  SampleIndex a;
  IndexSample(profiles[4], a);
  Scores ignored;
  EXPECT_EQ(Compare(a, languages[languages.size() - 2], ignored), kInvalidOperation);
  EXPECT_EQ(Compare(a, languages[languages.size() - 1], ignored), kFloatOverflow);
}

}  // namespace
}  // namespace mirovant
