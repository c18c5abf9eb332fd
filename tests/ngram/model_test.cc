// The model file's reader: every damage refused with a message, crafted
// slots that keep every lookup inside the file, crafted postings that keep
// every sum inside its bits, a model that keeps what it read when its file
// changes, and the slot table on keys chosen to stress it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ngram/build.h"
#include "ngram/fixture_model.h"
#include "ngram/identify.h"
#include "ngram/model.h"
#include "support/program.h"

namespace mirovant::ngram {
namespace {

// The bytes after damage, opened: the reader's message.
std::string Opened(const std::vector<std::uint8_t>& bytes, std::size_t size) {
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

// Writes a value into a copy of the model and seals it with a fresh
// checksum, so that the reader's checks past the checksum are reached.
template <class T>
std::vector<std::uint8_t> Resealed(std::vector<std::uint8_t> bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  std::uint64_t sum = Checksum(std::span<const std::uint8_t>(bytes).subspan(kHeaderBytes));
  std::memcpy(bytes.data() + 56, &sum, 8);
  return bytes;
}

TEST(NgramModel, RefusesEveryDamageWithAMessage) {
  const std::vector<std::uint8_t>& good = FixtureModel();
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
      {"a key with more postings than languages", Resealed<std::uint16_t>(good, slots_at + 8, 7), good.size(),
       "more postings than languages"},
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
      Resealed<std::uint16_t>(good, sparse + 8, std::size(kFixtureLanguages)),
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

// Models with a true checksum whose every posting favours one language.
// A key listed more often than there are languages is refused; listed as
// often as there are, the sums of a long text go far past 32 bits and must
// not wrap into another answer.
TEST(NgramModel, PostingsThatFavourOneLanguage) {
  // The fixture's languages forty times over, so that most keys have their
  // postings in the postings section.
  std::vector<LanguageTable> tables;
  std::vector<std::uint64_t> fixture_words = Aligned(FixtureModel());
  Model fixture;
  ASSERT_TRUE(fixture.Use({reinterpret_cast<const std::uint8_t*>(fixture_words.data()), FixtureModel().size()}).ok());
  for (int copy = 0; copy < 40; ++copy)
    for (LanguageTable table : LanguagesOf(fixture)) {
      table.name += std::to_string(copy);
      tables.push_back(std::move(table));
    }
  const std::vector<std::uint8_t> good = ModelBytes(tables);
  const std::uint32_t languages = static_cast<std::uint32_t>(tables.size());
  std::uint32_t slots, postings, strings, rows;
  std::memcpy(&slots, good.data() + kSlotCountAt, 4);
  std::memcpy(&postings, good.data() + kPostingCountAt, 4);
  std::memcpy(&strings, good.data() + kStringBytesAt, 4);
  std::memcpy(&rows, good.data() + kRowCountAt, 4);
  ASSERT_GT(postings, 10000u);
  const Layout layout = LayOut(languages, strings, slots, postings, rows);
  constexpr std::uint16_t kFavoured = 3;  // german
  constexpr std::uint16_t kPosting = kFavoured | std::uint16_t{127} << 8;
  // Every sparse key listing the favoured language `most` times at most.
  auto favouring = [&](std::uint32_t most) {
    std::vector<std::uint8_t> bytes = good;
    for (std::size_t i = 0; i < slots; ++i) {
      Model::Slot slot;
      std::uint8_t* at = bytes.data() + layout.slots_at + i * kSlotBytes;
      std::memcpy(&slot, at, kSlotBytes);
      if (slot.count == 0 || slot.count == kDenseCount) continue;
      if (slot.count <= kSlotPostings) {
        std::fill(slot.posting, slot.posting + slot.count, kPosting);
      } else {
        slot.count = static_cast<std::uint16_t>(std::min(most, postings - slot.Number()));
      }
      std::memcpy(at, &slot, kSlotBytes);
    }
    for (std::size_t p = 0; p < postings; ++p) std::memcpy(bytes.data() + layout.postings_at + 2 * p, &kPosting, 2);
    return Resealed<std::uint8_t>(bytes, kHeaderBytes, bytes[kHeaderBytes]);
  };

  EXPECT_NE(Opened(favouring(60000), good.size()).find("more postings than languages"), std::string::npos);

  std::vector<std::uint8_t> bytes = favouring(languages);
  std::vector<std::uint64_t> words = Aligned(bytes);
  Model model;
  ASSERT_TRUE(model.Use({reinterpret_cast<const std::uint8_t*>(words.data()), bytes.size()}).ok());
  Scratch scratch;
  Answer answer;
  for (const char* name : kFixtureLanguages) {
    std::string text;
    while (text.size() < (std::size_t{1} << 18)) text += Fixture(std::string(name) + "-sample.txt") + "\n";
    Identify(model, text, {}, {}, 2, scratch, answer);
    ASSERT_TRUE(answer.identified) << name;
    EXPECT_EQ(answer.candidates.at(0).language, kFavoured) << name;
    // The favoured language's deltas lead by more than 32 bits hold.
    EXPECT_GT(answer.candidates[0].score - answer.candidates.at(1).score, std::int64_t{kDeltaStep} << 31) << name;
  }
}

// A model opened from a file keeps what it read, whatever then happens to
// the file: cut short and written over in place (as cp writes over it).
// The reads after that run in a child, so that a signal ends the child and
// shows as a failure here.
TEST(NgramModel, KeepsWhatItOpenedWhenTheFileChanges) {
  test::ScratchDir dir;
  const std::vector<std::uint8_t>& good = FixtureModel();
  const std::string path = dir.File("ngram.model");
  dir.Write("ngram.model", std::string(good.begin(), good.end()));
  Model model;
  ASSERT_TRUE(model.Open(path).ok());
  Scratch scratch;
  Answer answer;
  std::vector<std::uint32_t> before;
  for (const char* name : kFixtureLanguages) {
    Identify(model, Fixture(std::string(name) + "-sample.txt"), {}, {}, 2, scratch, answer);
    before.push_back(answer.candidates.at(0).language);
  }

  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  const std::string other(good.size() / 2, 'x');
  ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
  ::close(fd);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int wrong = 0;
    for (std::size_t i = 0; i < std::size(kFixtureLanguages); ++i) {
      Identify(model, Fixture(std::string(kFixtureLanguages[i]) + "-sample.txt"), {}, {}, 2, scratch, answer);
      wrong += answer.candidates.empty() || answer.candidates[0].language != before[i];
    }
    std::size_t names = 0;
    for (std::size_t i = 0; i < model.language_count(); ++i) names += model.language(i).name == kFixtureLanguages[i];
    ::_exit(wrong == 0 && names == std::size(kFixtureLanguages) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "other answers or names after the file changed";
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

}  // namespace
}  // namespace mirovant::ngram
