// Building a model: the languages read back from a model make its bytes
// again, and a subset of them a model that answers as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ngram/build.h"
#include "ngram/identify.h"
#include "ngram/fixture_model.h"

namespace mirovant::ngram {
namespace {

TEST(NgramBuild, LanguagesReadBackMakeTheSameFile) {
  std::vector<std::uint64_t> words = Aligned(FixtureModel());
  Model model;
  ASSERT_EQ(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), FixtureModel().size()}), "");
  std::vector<LanguageTable> tables = LanguagesOf(model);
  EXPECT_EQ(ModelBytes(tables), FixtureModel());
  // A model of a subset holds just those languages, answering as before.
  tables.erase(tables.begin() + 1, tables.begin() + 3);
  EXPECT_EQ(Model::LanguageOf(0), 0);
  std::vector<std::uint8_t> subset = ModelBytes(tables);
  std::vector<std::uint64_t> subset_words = Aligned(subset);
  Model small;
  ASSERT_EQ(small.Use({reinterpret_cast<const std::uint8_t*>(subset_words.data()), subset.size()}), "");
  ASSERT_EQ(small.language_count(), 4u);
  EXPECT_EQ(small.language(1).name, "german");
  Scratch scratch;
  Answer answer;
  Identify(small, Fixture("german-sample.txt"), {}, {}, 2, scratch, answer);
  EXPECT_EQ(answer.candidates.at(0).language, 1u);
}

}  // namespace
}  // namespace mirovant::ngram
