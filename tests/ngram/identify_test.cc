// Identification by n-grams on the fixture model: the best first, the
// allowed languages only, texts without letters or of an unknown script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ngram/fixture_model.h"
#include "ngram/identify.h"

namespace mirovant::ngram {
namespace {

TEST(NgramIdentify, NamesEverySampleAndKeepsTheBestFirst) {
  std::vector<std::uint64_t> words = Aligned(FixtureModel());
  Model model;
  ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), FixtureModel().size()}).ok());
  Scratch scratch;
  for (std::size_t i = 0; i < std::size(kFixtureLanguages); ++i) {
    Answer answer;
    Identify(model, Fixture(std::string(kFixtureLanguages[i]) + "-sample.txt"), {}, {}, 6, scratch, answer);
    ASSERT_TRUE(answer.identified);
    ASSERT_EQ(answer.candidates.size(), 6u);
    EXPECT_EQ(answer.candidates[0].language, i) << kFixtureLanguages[i];
    EXPECT_TRUE(answer.script_known);
    long double total = 0;
    for (std::size_t k = 0; k < answer.candidates.size(); ++k) {
      total += answer.candidates[k].probability;
      if (k > 0) {
        EXPECT_LE(answer.candidates[k].score, answer.candidates[k - 1].score);
      }
    }
    EXPECT_NEAR(static_cast<double>(total), 1.0, 1e-12);
  }
  // Only the allowed languages are scored: German text against the rest.
  std::vector<std::uint8_t> allowed = {1, 1, 1, 0, 1, 1};
  Answer answer;
  Identify(model, Fixture("german-sample.txt"), allowed, {}, 2, scratch, answer);
  ASSERT_TRUE(answer.identified);
  for (const Candidate& c : answer.candidates) EXPECT_NE(c.language, 3u);
  // No letters: nothing to identify. A script no language writes: an
  // answer, but not one of a known script.
  Identify(model, "12345 -- !!", {}, {}, 2, scratch, answer);
  EXPECT_FALSE(answer.identified);
  Identify(model, "\xE1\x8E\xA0\xE1\x8E\xA1\xE1\x8E\xA2 \xE1\x8E\xA3", {}, {}, 2, scratch, answer);  // Cherokee
  EXPECT_TRUE(answer.identified);
  EXPECT_FALSE(answer.script_known);
}

}  // namespace
}  // namespace mirovant::ngram
