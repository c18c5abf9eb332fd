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

static_assert(std::endian::native == std::endian::little, "the model file is little-endian, as this machine");

template <class T>
void Put(std::vector<std::uint8_t>& out, std::size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

bool BuildLanguage(std::string_view text, std::uint32_t kept, double unseen, LanguageTable& table,
                   std::string& error) {
  NormalText normal;
  Normalize(text, normal);
  if (normal.letters == 0) {
    error = "no letters in the text";
    return false;
  }
  std::unordered_map<std::uint64_t, std::uint32_t> counts[kMaxOrder];
  std::uint64_t totals[kMaxOrder] = {};
  ForEachGram(std::span<const char32_t>(normal.chars), [&](int order, std::uint64_t key) {
    ++counts[order - 1][key];
    ++totals[order - 1];
  });

  struct Gram {
    std::uint32_t count;
    int order;
    std::uint64_t key;
  };
  std::vector<Gram> grams;
  for (int n = 0; n < kMaxOrder; ++n)
    for (auto [key, count] : counts[n]) grams.push_back({count, n, key});
  std::sort(grams.begin(), grams.end(),
            [](const Gram& a, const Gram& b) { return a.count != b.count ? a.count > b.count : a.key < b.key; });
  if (grams.size() > kept) grams.resize(kept);

  // The base: unseen * smallest kept / total, as a ratio of integers in
  // 1/2^20 of a count so that it stays exact.
  constexpr std::uint64_t kUnit = 1u << 20;
  const std::uint64_t smallest = grams.back().count;
  const auto scaled = static_cast<std::uint64_t>(std::llround(unseen * kUnit)) * smallest;
  for (int n = 0; n < kMaxOrder; ++n)
    table.base[n] = static_cast<std::int32_t>(Weight(scaled, std::max<std::uint64_t>(totals[n], 1) * kUnit));
  table.grams.clear();
  for (const Gram& g : grams) {
    long double excess = Log2Ratio(g.count, totals[g.order]) * kWeightScale - table.base[g.order];
    std::int64_t delta = std::llroundl(excess / kDeltaStep);
    table.grams.emplace_back(g.key, static_cast<std::uint8_t>(std::clamp<std::int64_t>(delta, 0, 0xFF)));
  }
  std::sort(table.grams.begin(), table.grams.end());

  // The main scripts: those with at least 1/1000 of the letters, most first.
  for (int s = 0; s < kScriptSlots; ++s) table.script[s] = table.share[s] = 0;
  int slot = 0;
  for (const ScriptCount& s : normal.scripts) {
    auto share = static_cast<std::uint16_t>(std::uint64_t{s.letters} * 1000 / normal.letters);
    if (share == 0 || slot == kScriptSlots) break;
    table.script[slot] = s.script;
    table.share[slot] = share;
    ++slot;
  }
  return true;
}

std::vector<LanguageTable> LanguagesOf(const Model& model) {
  std::vector<LanguageTable> tables(model.language_count());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    ModelLanguage l = model.language(i);
    tables[i].name = l.name;
    tables[i].code = l.code;
    std::copy(l.base, l.base + 5, tables[i].base);
    std::copy(l.script, l.script + kScriptSlots, tables[i].script);
    std::copy(l.share, l.share + kScriptSlots, tables[i].share);
  }
  for (std::size_t k = 0; k < model.key_count(); ++k)
    for (std::uint32_t posting : model.postings_of(k))
      tables[Model::LanguageOf(posting)].grams.emplace_back(model.key(k), static_cast<std::uint8_t>(posting >> 8));
  return tables;  // keys come out ascending, as the file holds them
}

std::vector<std::uint8_t> ModelBytes(const std::vector<LanguageTable>& languages) {
  // Every key with its postings, in language order.
  std::vector<std::pair<std::uint64_t, std::uint16_t>> entries;  // key, posting
  for (std::size_t i = 0; i < languages.size(); ++i)
    for (auto [key, delta] : languages[i].grams)
      entries.emplace_back(key, static_cast<std::uint16_t>(i | std::uint32_t{delta} << 8));
  std::sort(entries.begin(), entries.end());
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> offsets;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (e == 0 || entries[e].first != entries[e - 1].first) {
      keys.push_back(entries[e].first);
      offsets.push_back(static_cast<std::uint32_t>(e));
    }
  }
  offsets.push_back(static_cast<std::uint32_t>(entries.size()));

  // Two to four keys a bucket.
  int bits = 0;
  while (bits < 30 && (std::uint64_t{1} << bits) * 4 < keys.size()) ++bits;
  std::vector<std::uint32_t> buckets((std::size_t{1} << bits) + 1, 0);
  for (std::uint64_t key : keys) ++buckets[(bits == 0 ? 0 : key >> (64 - bits)) + 1];
  for (std::size_t b = 1; b < buckets.size(); ++b) buckets[b] += buckets[b - 1];

  std::string strings;
  auto padded = [](std::size_t n) { return (n + 7) / 8 * 8; };
  for (const LanguageTable& l : languages) strings += l.name + l.code;
  const std::size_t languages_at = kHeaderBytes;
  const std::size_t strings_at = languages_at + languages.size() * kLanguageBytes;
  const std::size_t buckets_at = strings_at + padded(strings.size());
  const std::size_t keys_at = buckets_at + padded(buckets.size() * 4);
  const std::size_t offsets_at = keys_at + keys.size() * 8;
  const std::size_t postings_at = offsets_at + padded(offsets.size() * 4);
  const std::size_t size = postings_at + padded(entries.size() * 2);

  std::vector<std::uint8_t> out(size, 0);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  Put<std::uint32_t>(out, 8, kVersion);
  Put<std::uint32_t>(out, 12, static_cast<std::uint32_t>(languages.size()));
  Put<std::uint32_t>(out, 16, kMaxOrder);
  Put<std::uint32_t>(out, 20, static_cast<std::uint32_t>(bits));
  Put<std::uint64_t>(out, 24, keys.size());
  Put<std::uint64_t>(out, 32, entries.size());
  Put<std::uint64_t>(out, 40, strings.size());
  Put<std::uint64_t>(out, 48, size);
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const LanguageTable& l = languages[i];
    std::size_t record = languages_at + i * kLanguageBytes;
    Put<std::uint32_t>(out, record, at);
    Put<std::uint32_t>(out, record + 4, static_cast<std::uint32_t>(l.name.size()));
    at += static_cast<std::uint32_t>(l.name.size());
    Put<std::uint32_t>(out, record + 8, at);
    Put<std::uint32_t>(out, record + 12, static_cast<std::uint32_t>(l.code.size()));
    at += static_cast<std::uint32_t>(l.code.size());
    for (int n = 0; n < 5; ++n) Put<std::int32_t>(out, record + 16 + 4 * static_cast<std::size_t>(n), l.base[n]);
    Put<std::uint32_t>(out, record + 36, static_cast<std::uint32_t>(l.grams.size()));
    for (int s = 0; s < kScriptSlots; ++s) {
      Put<std::uint16_t>(out, record + 40 + 2 * static_cast<std::size_t>(s), l.script[s]);
      Put<std::uint16_t>(out, record + 48 + 2 * static_cast<std::size_t>(s), l.share[s]);
    }
  }
  std::memcpy(out.data() + strings_at, strings.data(), strings.size());
  std::memcpy(out.data() + buckets_at, buckets.data(), buckets.size() * 4);
  std::memcpy(out.data() + keys_at, keys.data(), keys.size() * 8);
  std::memcpy(out.data() + offsets_at, offsets.data(), offsets.size() * 4);
  for (std::size_t e = 0; e < entries.size(); ++e) Put<std::uint16_t>(out, postings_at + e * 2, entries[e].second);
  Put<std::uint64_t>(out, 56, Checksum(std::span<const std::uint8_t>(out).subspan(kHeaderBytes)));
  return out;
}

}  // namespace mirovant::ngram
