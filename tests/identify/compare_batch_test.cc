// CompareBatch gives every sample and language the scores and the code
// Compare gives them one by one, also where one language of a group fails.
#include <gtest/gtest.h>

#include <vector>

#include "identify/hand_profile.h"
#include "identify/identify.h"
#include "profile/profile.h"
#include "textio/real.h"

namespace mirovant {
namespace {

TEST(CompareBatch, EqualsCompareOneByOne) {
  const char* texts[] = {"The river and the old stone bridge.", "Das kleine Dorf am Fluss und die Brücke.",
                         "Le petit village au bord de la rivière.", "a"};
  std::vector<SampleProfile> profiles(std::size(texts));
  std::vector<SampleIndex> samples(std::size(texts));
  std::vector<std::uint8_t> series;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    ASSERT_EQ(ProfileOfText(texts[i], profiles[i], series).status, TextStatus::kComplete);
    IndexSample(profiles[i], samples[i]);
  }

  // Six languages: the samples' own profiles as a language reads them, and
  // two that fail: a negative pair value makes the product of the two
  // correlations negative (207), a huge one over a tiny root makes a
  // correlation too large (205).
  std::vector<LanguageProfile> languages(6);
  test::HandProfile negative = test::LetterAProfile();
  negative.hist2[{30, 29}] = negative.hist2[{29, 30}] = "-0.5000000";
  test::HandProfile huge = test::LetterAProfile();
  huge.hist2[{30, 29}] = "1e37";
  huge.root2 = "0.00001";
  ASSERT_EQ(ParseProfile(negative.Text(), languages[1]), 0);
  ASSERT_EQ(ParseProfile(huge.Text(), languages[4]), 0);
  ASSERT_EQ(ParseProfile(test::LetterAProfile().Text(), languages[5]), 0);
  for (int i : {0, 2, 3}) {
    // A profile as read back: the sample's tables to the file's decimals
    // do not matter here; the sample's own values serve.
    SampleProfile& p = profiles[static_cast<std::size_t>(i == 0 ? 0 : i - 1)];
    languages[static_cast<std::size_t>(i)].LangClip = p.Clip;
    languages[static_cast<std::size_t>(i)].LangHist1 = p.Hist1;
    languages[static_cast<std::size_t>(i)].LangHist2 = p.Hist2;
    languages[static_cast<std::size_t>(i)].LangRoot1 = p.Root1;
    languages[static_cast<std::size_t>(i)].LangRoot2 = p.Root2;
  }
  std::vector<LanguageIndex> indexes(languages.size());
  std::vector<const LanguageIndex*> language_list;
  for (std::size_t l = 0; l < languages.size(); ++l) {
    IndexLanguage(languages[l], indexes[l]);
    language_list.push_back(&indexes[l]);
  }
  std::vector<const SampleIndex*> sample_list;
  for (const SampleIndex& s : samples) sample_list.push_back(&s);

  const std::size_t n = languages.size();
  std::vector<Scores> scores(samples.size() * n);
  std::vector<int> codes(samples.size() * n, -1);
  CompareBatch(sample_list.data(), static_cast<int>(samples.size()), language_list.data(), static_cast<int>(n),
               scores.data(), codes.data());
  int failures = 0;
  for (std::size_t b = 0; b < samples.size(); ++b) {
    for (std::size_t l = 0; l < n; ++l) {
      Scores one;
      int code = Compare(samples[b], indexes[l], one);
      ASSERT_EQ(codes[b * n + l], code) << b << "," << l;
      failures += code != 0;
      if (code != 0) continue;
      EXPECT_EQ(scores[b * n + l].Correlation1, one.Correlation1) << b << "," << l;
      EXPECT_EQ(scores[b * n + l].Correlation2, one.Correlation2) << b << "," << l;
      EXPECT_EQ(scores[b * n + l].Average, one.Average) << b << "," << l;
    }
  }
  // The sample "a" meets both failing profiles.
  Scores ignored;
  EXPECT_EQ(Compare(samples[3], indexes[1], ignored), kInvalidOperation);
  EXPECT_EQ(Compare(samples[3], indexes[4], ignored), kFloatOverflow);
  EXPECT_GE(failures, 2);
}

}  // namespace
}  // namespace mirovant
