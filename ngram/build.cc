#include "ngram/build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "ngram/fixed_math.h"
#include "ngram/grams.h"

namespace mirovant::ngram {

namespace {

// A weight in 1/256 bit: 256 log2(numerator / denominator), rounded.
std::int64_t Weight(std::uint64_t numerator, std::uint64_t denominator) {
  return std::llroundl(Log2Ratio(numerator, denominator) * kWeightScale);
}

// Slots in the table's homes for every 64 keys: the fewer, the more keys
// are past their home's window of slots, a cache line further (at 80, one
// in three; at 64, clusters of thousands of slots).
constexpr std::uint64_t kSlotsPer64Keys = 96;

static_assert(std::endian::native == std::endian::little, "the model file is little-endian, as this machine");

template <class T>
void Put(std::vector<std::uint8_t>& out, std::size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

Outcome CountLanguage(std::string_view text, std::uint32_t kept, LanguageCounts& counts) {
  NormalText normal;
  Normalize(text, normal);
  if (normal.letters == 0) return Outcome::Fail(Failure::kNoText, "no letters in the text");
  // A training text may be large: Normalize's working space goes before the
  // counts grow, and the characters once counted.
  normal.nfc = NfcBuffers{};
  for (auto& kind : counts.counts) kind.clear();
  for (auto& total : counts.totals) total = 0;
  ForEachGram(std::span<const char32_t>(normal.chars), [&](int kind, std::uint64_t key) {
    ++counts.counts[kind - 1][key];
    ++counts.totals[kind - 1];
  });
  normal.chars = std::vector<char32_t>{};

  // The most frequent features of all kinds together; equal counts by key.
  struct Ranked {
    std::uint32_t count;
    std::uint64_t key;
    int kind;
  };
  std::vector<Ranked> ranked;
  for (int n = 0; n < kKinds; ++n)
    for (auto [key, count] : counts.counts[n]) ranked.push_back({count, key, n});
  std::sort(ranked.begin(), ranked.end(),
            [](const Ranked& a, const Ranked& b) { return a.count != b.count ? a.count > b.count : a.key < b.key; });
  counts.words.clear();
  for (std::size_t r = kept; r < ranked.size() && counts.words.size() < kNeighbourWords; ++r)
    if (ranked[r].kind == kWordKind - 1) counts.words.push_back(ranked[r].key);
  if (ranked.size() > kept) ranked.resize(kept);
  counts.kept.clear();
  for (const Ranked& r : ranked) counts.kept.emplace_back(r.key, r.kind);
  counts.smallest = ranked.back().count;

  // The main scripts: those with at least 1/1000 of the letters, most first.
  for (int s = 0; s < kScriptSlots; ++s) counts.script[s] = counts.share[s] = 0;
  int slot = 0;
  for (const ScriptCount& sc : normal.scripts) {
    auto share = static_cast<std::uint16_t>(std::uint64_t{sc.letters} * 1000 / normal.letters);
    if (share == 0 || slot == kScriptSlots) break;
    counts.script[slot] = sc.script;
    counts.share[slot] = share;
    ++slot;
  }
  return {};
}

LanguageTable WeightLanguage(const LanguageCounts& own, std::span<const LanguageCounts* const> neighbours) {
  LanguageTable table;
  std::copy(own.script, own.script + kScriptSlots, table.script);
  std::copy(own.share, own.share + kScriptSlots, table.share);
  // The base: kUnseen * smallest kept / total, as a ratio of integers in
  // 1/2^20 of a count so that it stays exact.
  constexpr std::uint64_t kUnit = 1u << 20;
  const auto unseen = static_cast<std::uint64_t>(std::llround(kUnseen * kUnit));
  for (int n = 0; n < kKinds; ++n)
    table.base[n] = own.totals[n] == 0 ? 0 : static_cast<std::int32_t>(Weight(unseen * own.smallest, own.totals[n] * kUnit));
  auto add = [&](std::uint64_t key, int kind, long double weight) {
    std::int64_t delta = std::llroundl((weight - table.base[kind]) / kDeltaStep);
    table.grams.emplace_back(key, static_cast<std::int8_t>(std::clamp<std::int64_t>(delta, -128, 127)));
  };
  if (neighbours.empty()) {
    for (auto [key, kind] : own.kept)
      add(key, kind, Log2Ratio(own.counts[kind].at(key), own.totals[kind]) * kWeightScale);
  } else {
    // Among close neighbours every language weighs the features any of them
    // keeps by its own count of them, plus kNeighbourCount: what tells them
    // apart is often a feature one uses a little and another not at all.
    std::vector<std::pair<std::uint64_t, int>> features;
    for (const LanguageCounts* member : neighbours) features.insert(features.end(), member->kept.begin(), member->kept.end());
    std::sort(features.begin(), features.end());
    features.erase(std::unique(features.begin(), features.end()), features.end());
    constexpr auto kAdded = static_cast<std::uint64_t>(kNeighbourCount * kUnit);
    for (auto [key, kind] : features) {
      auto found = own.counts[kind].find(key);
      std::uint64_t count = found == own.counts[kind].end() ? 0 : found->second;
      if (own.totals[kind] == 0) continue;
      add(key, kind, Log2Ratio(count * kUnit + kAdded, own.totals[kind] * kUnit) * kWeightScale);
    }
    // Past the kept features, the words a member uses often enough to be
    // among its next ones: a language that has seen such a word weighs it
    // above its base by how often, one that has not keeps its base, so that
    // a word only one of them uses speaks for that one.
    constexpr int kWord = kWordKind - 1;
    std::vector<std::uint64_t> words;
    for (const LanguageCounts* member : neighbours) words.insert(words.end(), member->words.begin(), member->words.end());
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (std::uint64_t key : words) {
      if (std::binary_search(features.begin(), features.end(), std::pair<std::uint64_t, int>(key, kWord))) continue;
      auto found = own.counts[kWord].find(key);
      if (found == own.counts[kWord].end()) continue;
      add(key, kWord, table.base[kWord] + Log2Ratio(found->second * kUnit + kAdded, kAdded) * kWeightScale);
    }
  }
  std::sort(table.grams.begin(), table.grams.end());
  return table;
}

std::vector<LanguageTable> LanguagesOf(const Model& model) {
  std::vector<LanguageTable> tables(model.language_count());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    ModelLanguage l = model.language(i);
    tables[i].name = l.name;
    tables[i].code = l.code;
    std::copy(l.base, l.base + kKinds, tables[i].base);
    std::copy(l.script, l.script + kScriptSlots, tables[i].script);
    std::copy(l.share, l.share + kScriptSlots, tables[i].share);
  }
  for (const Model::Slot& slot : model.slots()) {
    Keepers keepers = model.KeepersOf(slot);
    for (const std::uint16_t* p = keepers.begin; p != keepers.end; ++p)
      if (Model::LanguageOf(*p) < tables.size())
        tables[Model::LanguageOf(*p)].grams.emplace_back(slot.key, Model::DeltaOf(*p));
    if (keepers.row != nullptr)
      for (std::size_t i = 0; i < tables.size(); ++i)
        if (keepers.row[i] != 0) tables[i].grams.emplace_back(slot.key, keepers.row[i]);
  }
  return tables;  // keys come out ascending, as the slots hold them
}

std::vector<std::uint8_t> ModelBytes(const std::vector<LanguageTable>& languages) {
  // Every key with the languages that keep it (a delta of 0 changes no
  // score and is left out), in language order.
  struct Entry {
    std::uint64_t key;
    std::uint32_t language;
    std::int8_t delta;
    bool operator<(const Entry& o) const { return key != o.key ? key < o.key : language < o.language; }
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < languages.size(); ++i)
    for (auto [key, delta] : languages[i].grams)
      if (delta != 0) entries.push_back({key, static_cast<std::uint32_t>(i), delta});
  std::sort(entries.begin(), entries.end());

  const auto count = static_cast<std::uint32_t>(languages.size());
  const std::uint32_t width = RowWidth(count);
  std::vector<Model::Slot> keyed;
  std::vector<std::uint16_t> postings;
  std::vector<std::int8_t> rows;
  auto number = [](Model::Slot& slot, std::size_t n) {
    slot.posting[1] = static_cast<std::uint16_t>(n & 0xFFFF);
    slot.posting[2] = static_cast<std::uint16_t>(n >> 16);
  };
  for (std::size_t e = 0; e < entries.size();) {
    std::size_t end = e;
    while (end < entries.size() && entries[end].key == entries[e].key) ++end;
    Model::Slot slot{entries[e].key, static_cast<std::uint16_t>(end - e), {0, 0, 0}};
    if (end - e >= DenseFrom(count)) {
      slot.count = kDenseCount;
      number(slot, rows.size() / width);
      rows.resize(rows.size() + width, 0);
      std::int8_t* row = rows.data() + rows.size() - width;
      for (std::size_t x = e; x < end; ++x) row[entries[x].language] = entries[x].delta;
    } else {
      std::vector<std::uint16_t> own;
      for (std::size_t x = e; x < end; ++x)
        own.push_back(static_cast<std::uint16_t>(entries[x].language |
                                                 std::uint32_t{static_cast<std::uint8_t>(entries[x].delta)} << 8));
      if (own.size() <= kSlotPostings) {
        std::copy(own.begin(), own.end(), slot.posting);
      } else {
        number(slot, postings.size());
        postings.insert(postings.end(), own.begin(), own.end());
      }
    }
    keyed.push_back(slot);
    e = end;
  }

  // The table: kHomesPer64Keys homes for every 64 keys, each key in the
  // first free slot from its home on (they come ascending), empty slots
  // holding the largest key of their home, and the end marks.
  const std::uint64_t homes = std::max<std::uint64_t>(1, keyed.size() * kSlotsPer64Keys / 64 / kWindow);
  auto home = [&](std::uint64_t key) { return static_cast<std::uint64_t>((static_cast<Wide>(key) * homes) >> 64); };
  auto largest = [&](std::uint64_t slot) {
    const std::uint64_t next = slot / kWindow + 1;
    if (next >= homes) return ~std::uint64_t{0};
    // One below the smallest key whose home is the next.
    return static_cast<std::uint64_t>(((static_cast<Wide>(next) << 64) + homes - 1) / homes - 1);
  };
  std::vector<Model::Slot> slots;
  for (const Model::Slot& slot : keyed) {
    while (slots.size() < home(slot.key) * kWindow) slots.push_back({largest(slots.size()), 0, {0, 0, 0}});
    slots.push_back(slot);
  }
  while (slots.size() < homes * kWindow) slots.push_back({largest(slots.size()), 0, {0, 0, 0}});
  slots.insert(slots.end(), kWindow, {~std::uint64_t{0}, 0, {0, 0, 0}});

  std::string strings;
  for (const LanguageTable& l : languages) strings += l.name + l.code;
  const Layout layout = LayOut(count, strings.size(), slots.size(), postings.size(), rows.size() / width);
  const std::size_t size = layout.size;

  std::vector<std::uint8_t> out(size, 0);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  Put<std::uint32_t>(out, kVersionAt, kVersion);
  Put<std::uint32_t>(out, kLanguageCountAt, count);
  Put<std::uint32_t>(out, kKindCountAt, kKinds);
  Put<std::uint32_t>(out, kSlotCountAt, static_cast<std::uint32_t>(slots.size()));
  Put<std::uint64_t>(out, kKeyCountAt, keyed.size());
  Put<std::uint32_t>(out, kPostingCountAt, static_cast<std::uint32_t>(postings.size()));
  Put<std::uint32_t>(out, kHomeCountAt, static_cast<std::uint32_t>(homes));
  Put<std::uint32_t>(out, kStringBytesAt, static_cast<std::uint32_t>(strings.size()));
  Put<std::uint32_t>(out, kRowCountAt, static_cast<std::uint32_t>(rows.size() / width));
  Put<std::uint64_t>(out, kFileSizeAt, size);
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const LanguageTable& l = languages[i];
    std::size_t record = layout.languages_at + i * kLanguageBytes;
    Put<std::uint32_t>(out, record, at);
    Put<std::uint32_t>(out, record + 4, static_cast<std::uint32_t>(l.name.size()));
    at += static_cast<std::uint32_t>(l.name.size());
    Put<std::uint32_t>(out, record + 8, at);
    Put<std::uint32_t>(out, record + 12, static_cast<std::uint32_t>(l.code.size()));
    at += static_cast<std::uint32_t>(l.code.size());
    for (int n = 0; n < kKinds; ++n) Put<std::int32_t>(out, record + kBaseAt + 4 * static_cast<std::size_t>(n), l.base[n]);
    Put<std::uint32_t>(out, record + kKeptAt, static_cast<std::uint32_t>(std::count_if(
                                             l.grams.begin(), l.grams.end(), [](auto g) { return g.second != 0; })));
    for (int s = 0; s < kScriptSlots; ++s) {
      Put<std::uint16_t>(out, record + kScriptAt + 2 * static_cast<std::size_t>(s), l.script[s]);
      Put<std::uint16_t>(out, record + kShareAt + 2 * static_cast<std::size_t>(s), l.share[s]);
    }
  }
  // An empty section has no data to copy (and no address to copy from).
  auto copy = [&](std::size_t at, const auto& section) {
    if (!section.empty()) std::memcpy(out.data() + at, section.data(), section.size() * sizeof section[0]);
  };
  copy(layout.strings_at, strings);
  copy(layout.slots_at, slots);
  copy(layout.postings_at, postings);
  copy(layout.rows_at, rows);
  Put<std::uint64_t>(out, kChecksumAt, Checksum(std::span<const std::uint8_t>(out).subspan(kHeaderBytes)));
  return out;
}

}  // namespace mirovant::ngram
