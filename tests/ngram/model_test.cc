// The n-gram method on a model built here from the training fixtures: its
// answers, the file's round trip, the reader's refusal of every damage, and
// the arithmetic that keeps answers the same on every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ngram/build.h"
#include "ngram/fixed_math.h"
#include "ngram/identify.h"
#include "ngram/model.h"
#include "ngram/text.h"

namespace mirovant::ngram {
namespace {

const char* const kFixtureLanguages[] = {"czech", "english", "french", "german", "italian", "spanish"};

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture model's bytes, in 8-byte words as the reader wants them.
std::vector<std::uint64_t> Aligned(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint64_t> words((bytes.size() + 7) / 8);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

class NgramModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<LanguageTable> tables;
    for (const char* name : kFixtureLanguages) {
      LanguageCounts counts;
      Outcome counted = CountLanguage(Fixture(std::string(name) + "-train.txt"), 2000, counts);
      ASSERT_TRUE(counted.ok()) << counted.message();
      LanguageTable table = WeightLanguage(counts, {});
      table.name = name;
      table.code = std::string(name).substr(0, 3);
      tables.push_back(std::move(table));
    }
    bytes_ = new std::vector<std::uint8_t>(ModelBytes(tables));
  }
  static void TearDownTestSuite() {
    delete bytes_;
    bytes_ = nullptr;
  }

  // The bytes after damage, opened: the reader's message.
  static std::string Opened(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    std::vector<std::uint64_t> words = Aligned(bytes);
    Model model;
    Outcome used = model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), size});
    if (used.ok()) {
      EXPECT_EQ(model.language_count(), std::size(kFixtureLanguages));
    } else {
      EXPECT_EQ(used.failure(), Failure::kDamaged) << used.message();
    }
    return used.message();
  }

  static std::vector<std::uint8_t>* bytes_;
};
std::vector<std::uint8_t>* NgramModelTest::bytes_ = nullptr;

TEST_F(NgramModelTest, NamesEverySampleAndKeepsTheBestFirst) {
  std::vector<std::uint64_t> words = Aligned(*bytes_);
  Model model;
  ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), bytes_->size()}).ok());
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

TEST_F(NgramModelTest, LanguagesReadBackMakeTheSameFile) {
  std::vector<std::uint64_t> words = Aligned(*bytes_);
  Model model;
  ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), bytes_->size()}).ok());
  std::vector<LanguageTable> tables = LanguagesOf(model);
  EXPECT_EQ(ModelBytes(tables), *bytes_);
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

// Writes a value into a copy of the model and seals it with a fresh
// checksum, so that the reader's checks past the checksum are reached.
template <class T>
std::vector<std::uint8_t> Resealed(std::vector<std::uint8_t> bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  std::uint64_t sum = Checksum(std::span<const std::uint8_t>(bytes).subspan(kHeaderBytes));
  std::memcpy(bytes.data() + 56, &sum, 8);
  return bytes;
}

TEST_F(NgramModelTest, RefusesEveryDamageWithAMessage) {
  const std::vector<std::uint8_t>& good = *bytes_;
  ASSERT_EQ(Opened(good, good.size()), "");
  std::uint32_t slots;
  std::memcpy(&slots, good.data() + 20, 4);
  std::uint32_t strings;
  std::memcpy(&strings, good.data() + 40, 4);
  const std::size_t slots_at =
      kHeaderBytes + std::size(kFixtureLanguages) * kLanguageBytes + (strings + std::size_t{63}) / 64 * 64;
  auto flipped = [&](std::size_t at) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] ^= 0x10;
    return bytes;
  };
  struct DamageCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t size;
    const char* message;
  } cases[] = {
      {"empty", good, 0, "not an n-gram model"},
      {"header only", good, kHeaderBytes, "truncated"},
      {"cut in half", good, good.size() / 2, "truncated"},
      {"last byte missing", good, good.size() - 8, "truncated"},
      {"another file", std::vector<std::uint8_t>(good.size(), 'x'), good.size(), "no magic number"},
      {"later version", Resealed<std::uint32_t>(good, 8, 3), good.size(), "version 3"},
      {"byte of the body changed", flipped(good.size() / 2), good.size(), "checksum"},
      {"byte of a name changed", flipped(kHeaderBytes + std::size(kFixtureLanguages) * kLanguageBytes), good.size(),
       "checksum"},
      {"no languages", Resealed<std::uint32_t>(good, 12, 0), good.size(), "impossible counts"},
      {"too many languages", Resealed<std::uint32_t>(good, 12, 300), good.size(), "impossible counts"},
      {"other kinds of features", Resealed<std::uint32_t>(good, 16, 6), good.size(), "impossible counts"},
      {"no homes", Resealed<std::uint32_t>(good, 36, 0), good.size(), "impossible counts"},
      {"homes among the end marks", Resealed<std::uint32_t>(good, 36, slots - 3), good.size(), "impossible counts"},
      {"more keys than slots", Resealed<std::uint64_t>(good, 24, slots), good.size(), "impossible counts"},
      {"slot count off by one", Resealed<std::uint32_t>(good, 20, slots + 1), good.size(), "do not fill"},
      {"posting count off", Resealed<std::uint32_t>(good, 32, 40), good.size(), "do not fill"},
      {"size field larger", Resealed<std::uint64_t>(good, 48, good.size() + 8), good.size(), "truncated"},
      {"a name past the strings", Resealed<std::uint32_t>(good, kHeaderBytes + 4, 100000), good.size(),
       "outside the strings"},
      {"first end mark a key", Resealed<std::uint64_t>(good, slots_at + (slots - 4) * kSlotBytes, 5), good.size(),
       "no end marks"},
      {"last end mark kept", Resealed<std::uint16_t>(good, slots_at + (slots - 1) * kSlotBytes + 8, 1), good.size(),
       "no end marks"},
  };
  for (const DamageCase& c : cases) {
    std::string error = Opened(c.bytes, c.size);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }

  // A file made with wild slots and a checksum to match is read, and every
  // lookup stays inside it (the sanitizers would see a stray read): more
  // postings than the file has, postings or a dense row past their
  // sections, a posting's language past the languages, and keys out of
  // order, down to every key 0 so that each scan runs to the end marks.
  auto first = [&](auto is) {
    for (std::size_t i = 0; i < slots; ++i) {
      Model::Slot slot;
      std::memcpy(&slot, good.data() + slots_at + i * kSlotBytes, kSlotBytes);
      if (is(slot)) return slots_at + i * kSlotBytes;
    }
    ADD_FAILURE() << "no such slot";
    return slots_at;
  };
  const std::size_t sparse = first([](const Model::Slot& s) { return s.count == 1; });
  const std::size_t dense = first([](const Model::Slot& s) { return s.count == kDenseCount; });
  std::vector<std::uint8_t> zero_keys = good;
  for (std::size_t i = 0; i + kWindow < slots; ++i) std::memset(zero_keys.data() + slots_at + i * kSlotBytes, 0, 8);
  zero_keys = Resealed<std::uint8_t>(zero_keys, slots_at, 0);
  std::vector<std::vector<std::uint8_t>> crafted = {
      Resealed<std::uint16_t>(good, sparse + 8, 0xFFFE),
      Resealed<std::uint32_t>(Resealed<std::uint16_t>(good, sparse + 8, 5), sparse + 12, 0x7FFFFFF0u),
      Resealed<std::uint32_t>(good, dense + 12, 0x7FFFFFF0u),
      Resealed<std::uint16_t>(good, sparse + 10, 0x7FFF),
      Resealed<std::uint64_t>(good, sparse, ~std::uint64_t{0}),
      zero_keys,
  };
  for (const std::vector<std::uint8_t>& bytes : crafted) {
    std::vector<std::uint64_t> words = Aligned(bytes);
    Model model;
    ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), bytes.size()}).ok());
    Scratch scratch;
    Answer answer;
    for (const char* name : kFixtureLanguages) {
      Identify(model, Fixture(std::string(name) + "-sample.txt"), {}, {}, 2, scratch, answer);
      EXPECT_TRUE(answer.identified);
      EXPECT_LT(answer.candidates.at(0).language, std::size(kFixtureLanguages));
    }
    EXPECT_EQ(LanguagesOf(model).size(), std::size(kFixtureLanguages));
  }
}

// The slot table on keys chosen to stress it: the smallest and largest
// keys, a run of neighbours longer than a window of slots from one home,
// and keys at the ends of ranges of homes. Each key is found with its own
// languages, and neither the keys beside them nor the keys that empty
// slots hold are.
TEST(NgramSlots, FindEveryKeyAndNoOther) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  std::vector<std::uint64_t> keys = {0, 1, kMax, kMax - 1, kMax / 2};
  for (std::uint64_t k = 0; k < 12; ++k) keys.push_back(0x4000000000000000ull + 2 * k);
  for (std::uint64_t k = 1; k < 60; ++k) keys.push_back(k * 0x0400000000000000ull - 1);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // Twenty languages, a key kept by one to six of them: its postings in its
  // slot, in the postings, or a dense row.
  constexpr std::size_t kLanguages = 20, kMostKeepers = 6;
  static_assert(DenseFrom(kLanguages) < kMostKeepers && DenseFrom(kLanguages) > kSlotPostings + 1);
  auto keeps = [&](std::size_t k, std::size_t language) { return (language + kLanguages - k % kLanguages) % kLanguages <= k % kMostKeepers; };
  auto delta = [](std::size_t k) { return static_cast<int>(k % 100) + 1; };
  std::vector<LanguageTable> tables(kLanguages);
  for (std::size_t t = 0; t < kLanguages; ++t) {
    tables[t].name = std::to_string(t);
    tables[t].code = tables[t].name;
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (keeps(k, t)) tables[t].grams.emplace_back(keys[k], static_cast<std::int8_t>(delta(k)));
  }
  std::vector<std::uint8_t> bytes = ModelBytes(tables);
  std::vector<std::uint64_t> words = Aligned(bytes);
  Model model;
  ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), bytes.size()}).ok());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Model::Slot* slot = model.Find(keys[k]);
    ASSERT_NE(slot, nullptr) << k;
    EXPECT_EQ(slot->key, keys[k]);
    Keepers keepers = model.KeepersOf(*slot);
    std::vector<int> deltas(kLanguages, 0);
    for (const std::uint16_t* p = keepers.begin; p != keepers.end; ++p) deltas.at(Model::LanguageOf(*p)) = Model::DeltaOf(*p);
    if (keepers.row != nullptr)
      for (std::size_t t = 0; t < kLanguages; ++t) deltas[t] = keepers.row[t];
    for (std::size_t t = 0; t < kLanguages; ++t) EXPECT_EQ(deltas[t], keeps(k, t) ? delta(k) : 0) << k << " " << t;
    for (std::uint64_t beside : {keys[k] - 1, keys[k] + 1})
      if (!std::binary_search(keys.begin(), keys.end(), beside)) {
        EXPECT_EQ(model.Find(beside), nullptr) << beside;
      }
  }
  // An empty slot holds a key that is not there.
  std::size_t empty = 0;
  for (const Model::Slot& slot : model.slots())
    if (slot.count == 0 && !std::binary_search(keys.begin(), keys.end(), slot.key)) {
      EXPECT_EQ(model.Find(slot.key), nullptr) << slot.key;
      ++empty;
    }
  EXPECT_GT(empty, kWindow);
  EXPECT_EQ(LanguagesOf(model)[7].grams, tables[7].grams);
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
  for (auto [text, counts] : {std::pair{&a, &ca}, std::pair{&b, &cb}}) {
    Outcome counted = CountLanguage(*text, 6, *counts);
    ASSERT_TRUE(counted.ok()) << counted.message();
  }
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

TEST(NgramText, IsFoldedComposedAndBlankedOutsideLetters) {
  NormalText text;
  // Decomposed e + acute, capitals, digits and punctuation, and a byte that
  // is not UTF-8.
  Normalize("Cafe\xCC\x81 DU 42, \xFF" "x", text);
  EXPECT_EQ(text.chars, (std::vector<char32_t>{U' ', U'c', U'a', U'f', U'\u00E9', U' ', U'd', U'u', U' ', U'x', U' '}));
  EXPECT_EQ(text.letters, 7u);
  // Japanese: Han and kana count as one group of scripts.
  Normalize("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE", text);
  ASSERT_EQ(text.scripts.size(), 1u);
  EXPECT_EQ(text.scripts[0].script, kCjkScripts);
  EXPECT_EQ(text.scripts[0].letters, 3u);
}

TEST(NgramFixedMath, ExactWhereTheResultIsAndCloseElsewhere) {
  EXPECT_EQ(Log2Ratio(8, 1), 3.0L);
  EXPECT_EQ(Log2Ratio(1, 1024), -10.0L);
  EXPECT_EQ(Exp2Negative(0, 7), 1.0L);
  EXPECT_EQ(Exp2Negative(3 * 1280, 1280), 0.125L);
  EXPECT_EQ(Exp2Negative(1000 * 1280, 1280), 0.0L);
  for (std::uint64_t n : {3ull, 5ull, 77ull, 1000003ull, 123456789012ull}) {
    for (std::uint64_t d : {1ull, 7ull, 4096ull, 999999937ull}) {
      EXPECT_NEAR(static_cast<double>(Log2Ratio(n, d)), std::log2(static_cast<double>(n) / static_cast<double>(d)),
                  1e-13)
          << n << "/" << d;
      // Below 2^-200 the power is taken as 0.
      double power = n / d >= 200 ? 0 : std::exp2(-static_cast<double>(n) / static_cast<double>(d));
      EXPECT_NEAR(static_cast<double>(Exp2Negative(n, d)), power, power * 1e-14 + 1e-300) << n << "/" << d;
    }
  }
}

}  // namespace
}  // namespace mirovant::ngram
