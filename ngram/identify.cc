#include "ngram/identify.h"

#include <algorithm>

#include "ngram/fixed_math.h"
#include "ngram/grams.h"

namespace mirovant::ngram {

namespace {

// The script of a text: Han, kana and Hangul together once they are a fifth
// of its letters (Chinese help text is full of Latin command names), else
// the script with most letters; 0 for letters of no script.
Script ScriptOfText(const NormalText& text) {
  std::uint64_t cjk = 0;
  std::uint64_t all = 0;
  for (const ScriptCount& s : text.scripts) {
    all += s.letters;
    if (s.script == kCjkScripts) cjk += s.letters;
  }
  if (all == 0) return 0;
  if (cjk * 5 >= all) return kCjkScripts;
  return text.scripts[0].script;
}

bool WritesScript(const ModelLanguage& language, Script script) {
  for (int s = 0; s < kScriptSlots; ++s)
    if (language.share[s] >= kScriptShare && language.script[s] == script) return true;
  return false;
}

// The start of a UTF-8 text of at most limit bytes, cut before a character.
std::string_view Beginning(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Adds a dense row to 16-bit sums, 32 languages at a time (a row's width
// is a multiple of 32).
void AddRow(std::int16_t* __restrict sums, const std::int8_t* __restrict row, std::size_t width) {
  for (std::size_t l = 0; l < width; l += 32, sums += 32, row += 32)
    for (std::size_t j = 0; j < 32; ++j) sums[j] = static_cast<std::int16_t>(sums[j] + row[j]);
}

// Dense rows added to the 16-bit sums before they go into the deltas: 255
// deltas of at most 128 each way stay inside 16 bits.
constexpr int kRowsPerFlush = 255;

}  // namespace

void Identify(const Model& model, std::string_view text, std::span<const std::uint8_t> allowed,
              std::span<const std::int32_t> prior, int top, Scratch& scratch, Answer& answer) {
  answer = Answer{};
  text = Beginning(text, kTextBytes);
  answer.used_bytes = text.size();
  Normalize(text, scratch.text);
  if (scratch.text.letters == 0) return;
  answer.identified = true;

  const std::size_t count = model.language_count();
  std::uint64_t per_kind[kKinds] = {};
  std::vector<std::uint64_t>& keys = scratch.keys;
  keys.clear();
  ForEachGram(std::span<const char32_t>(scratch.text.chars), [&](int kind, std::uint64_t key) {
    ++per_kind[kind - 1];
    keys.push_back(key);
  });

  // The deltas of every feature, looked up a few features ahead of their
  // use so that the memory they need is on its way (a lookup reads the
  // slots from the key's home, then the postings or row of a key that has
  // more than its slot holds). A posting's language is below 256, so any
  // file's postings stay inside the array. A key lists at most as many
  // postings as there are languages (the reader refuses more), so that the
  // deltas of a text of kTextBytes, however the file lists them, stay far
  // inside 64 bits (some 2^24 features times 256 postings of 2^7), and so
  // does each score made of them (times kDeltaStep, 2^9).
  std::int64_t* deltas = scratch.deltas;
  std::int16_t* row_sums = scratch.row_sums;
  std::fill(deltas, deltas + kMaxLanguages, 0);
  std::fill(row_sums, row_sums + kMaxLanguages, 0);
  const std::size_t width = model.row_width();
  int rows = 0;
  auto flush = [&] {
    for (std::size_t l = 0; l < width; ++l) deltas[l] += row_sums[l];
    std::fill(row_sums, row_sums + width, 0);
    rows = 0;
  };
  // Slots found, kFound ahead of their use, in a ring.
  constexpr std::size_t kSlotsAhead = 16, kFound = 4;
  const Model::Slot* found[kFound];
  const std::size_t n = keys.size();
  for (std::size_t i = 0; i < std::min(n, kSlotsAhead); ++i) model.PrefetchSlots(keys[i]);
  for (std::size_t i = 0; i < std::min(n, kFound); ++i) found[i] = model.Find(keys[i]);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kSlotsAhead < n) model.PrefetchSlots(keys[i + kSlotsAhead]);
    const Model::Slot* slot = found[i % kFound];
    if (i + kFound < n) {
      found[i % kFound] = model.Find(keys[i + kFound]);
      model.PrefetchKeepers(found[i % kFound]);
    }
    if (slot == nullptr) continue;
    Keepers keepers = model.KeepersOf(*slot);
    for (const std::uint16_t* p = keepers.begin; p != keepers.end; ++p)
      deltas[Model::LanguageOf(*p)] += Model::DeltaOf(*p);
    if (keepers.row != nullptr) {
      AddRow(row_sums, keepers.row, width);
      if (++rows == kRowsPerFlush) flush();
    }
  }
  flush();
  std::vector<std::int64_t>& scores = scratch.scores;
  scores.assign(count, 0);
  for (std::size_t l = 0; l < count; ++l) scores[l] = deltas[l] * kDeltaStep;

  // The languages scored: those allowed, and of them those that write the
  // text's script, when any does.
  const Script script = ScriptOfText(scratch.text);
  std::vector<std::uint32_t>& order = scratch.order;
  order.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!allowed.empty() && allowed[i] == 0) continue;
    const ModelLanguage& language = model.language(i);
    for (int n = 0; n < kKinds; ++n) scores[i] += static_cast<std::int64_t>(per_kind[n]) * language.base[n];
    if (!prior.empty()) scores[i] += prior[i];
    if (script != 0 && WritesScript(language, script)) order.push_back(i);
  }
  answer.script_known = !order.empty();
  if (order.empty()) {
    for (std::uint32_t i = 0; i < count; ++i)
      if (allowed.empty() || allowed[i] != 0) order.push_back(i);
  }
  if (order.empty()) return;
  // The best kept first, equal scores in model order (order is in model
  // order until now).
  std::vector<std::uint32_t>& by_index = scratch.by_index;
  by_index = order;
  const std::size_t kept = std::min(order.size(), static_cast<std::size_t>(std::max(top, 2)));
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                    [&](std::uint32_t a, std::uint32_t b) { return scores[a] != scores[b] ? scores[a] > scores[b] : a < b; });

  // Shares of the likelihood, summed in model order so that the sum is the
  // same whatever the ranking. A language whose likelihood is below 2^-64
  // of the best's is left out: its share could not show in a score.
  const std::int64_t best = scores[order[0]];
  const std::uint64_t scale = std::uint64_t{kWeightScale} * kKinds;
  auto share = [&](std::uint32_t i) {
    auto below = static_cast<std::uint64_t>(best - scores[i]);
    return below >= 64 * scale ? 0.0L : Exp2Negative(below, scale);
  };
  long double total = 0;
  for (std::uint32_t i : by_index) total += share(i);
  for (std::size_t k = 0; k < kept; ++k) {
    std::uint32_t i = order[k];
    answer.candidates.push_back({i, scores[i], share(i) / total});
  }
}

}  // namespace mirovant::ngram
