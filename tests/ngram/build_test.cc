// Building a model: the languages read back from a model make its bytes
// again, and a subset of them a model that answers as before; the weights
// of close neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ngram/build.h"
#include "ngram/fixture_model.h"
#include "ngram/identify.h"

namespace mirovant::ngram {
namespace {

TEST(NgramBuild, LanguagesReadBackMakeTheSameFile) {
  std::vector<std::uint64_t> words = Aligned(FixtureModel());
  Model model;
  ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), FixtureModel().size()}).ok());
  std::vector<LanguageTable> tables = LanguagesOf(model);
  EXPECT_EQ(ModelBytes(tables), FixtureModel());
  // A model of a subset holds just those languages, answering as before.
  tables.erase(tables.begin() + 1, tables.begin() + 3);
  EXPECT_EQ(Model::LanguageOf(0), 0);
  std::vector<std::uint8_t> subset = ModelBytes(tables);
  std::vector<std::uint64_t> subset_words = Aligned(subset);
  Model small;
  ASSERT_TRUE(small.Use({reinterpret_cast<const std::uint8_t*>(subset_words.data()), subset.size()}).ok());
  ASSERT_EQ(small.language_count(), 4u);
  EXPECT_EQ(small.language(1).name, "german");
  Scratch scratch;
  Answer answer;
  Identify(small, Fixture("german-sample.txt"), {}, {}, 2, scratch, answer);
  EXPECT_EQ(answer.candidates.at(0).language, 1u);
}

// The key of a single word, as the counts of a text of it alone hold it.
std::uint64_t WordKey(const std::string& word) {
  LanguageCounts counts;
  Outcome counted = CountLanguage(word, 1, counts);
  EXPECT_TRUE(counted.ok()) << counted.message();
  EXPECT_EQ(counts.counts[kWordKind - 1].size(), 1u);
  return counts.counts[kWordKind - 1].begin()->first;
}

std::map<std::uint64_t, int> Deltas(const LanguageTable& table) {
  std::map<std::uint64_t, int> deltas;
  for (auto [key, delta] : table.grams) EXPECT_TRUE(deltas.emplace(key, delta).second) << "a key twice";
  return deltas;
}

// Among close neighbours, a word past the kept features that one member
// uses lifts that member above its base by how often it was seen; a member
// that never saw it keeps its base. Alone, a language weighs no such word.
TEST(NgramNeighbours, AWordPastTheKeptOnesSpeaksForTheMemberThatUsesIt) {
  std::string a, b;
  for (int i = 0; i < 40; ++i) a += "sun moon sun star ", b += "sun moon sun star ";
  a += "alpha alpha alpha both ";
  b += "both both beta ";
  // Kept: the most frequent few features, single letters and trigrams.
  LanguageCounts ca, cb;
  Outcome counted = CountLanguage(a, 6, ca);
  ASSERT_TRUE(counted.ok()) << counted.message();
  counted = CountLanguage(b, 6, cb);
  ASSERT_TRUE(counted.ok()) << counted.message();
  const std::uint64_t alpha = WordKey("alpha"), beta = WordKey("beta"), both = WordKey("both");
  for (const LanguageCounts* c : {&ca, &cb})
    for (auto [key, kind] : c->kept) EXPECT_NE(kind, kWordKind - 1);
  const LanguageCounts* group[] = {&ca, &cb};
  std::map<std::uint64_t, int> da = Deltas(WeightLanguage(ca, group)), db = Deltas(WeightLanguage(cb, group));
  auto lift = [](double count) { return std::lround(8 * std::log2((count + kNeighbourCount) / kNeighbourCount)); };
  EXPECT_EQ(da.at(alpha), lift(3));
  EXPECT_EQ(db.count(alpha), 0u);
  EXPECT_EQ(db.at(beta), lift(1));
  EXPECT_EQ(da.count(beta), 0u);
  EXPECT_EQ(da.at(both), lift(1));
  EXPECT_EQ(db.at(both), lift(2));
  std::map<std::uint64_t, int> alone = Deltas(WeightLanguage(ca, {}));
  EXPECT_EQ(alone.count(alpha) + alone.count(both), 0u);
}

}  // namespace
}  // namespace mirovant::ngram
