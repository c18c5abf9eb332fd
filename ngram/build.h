// Making a model: each language's n-gram weights from its training text,
// and the file that holds them all. A language's weights depend on its own
// text alone, so languages can be taken from another model unchanged.
//
// Errors are values: a function that can fail returns an Outcome.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/outcome.h"
#include "ngram/grams.h"
#include "ngram/model.h"

namespace mirovant::ngram {

// How many n-grams of all orders together a language keeps by default, and
// the weight of an n-gram it does not keep, as a share of the smallest kept
// count: both chosen on the development half of the cross-source
// evaluation (10,000 to 80,000 kept, shares 0.01 to 1; see the README).
inline constexpr std::uint32_t kDefaultKept = 12000;
inline constexpr double kUnseen = 0.1;
// The count added to every feature of a group of close neighbours.
inline constexpr double kNeighbourCount = 0.1;
// How many of its most frequent words past the kept features a member of a
// group of close neighbours weighs too (chosen on the development half of
// the cross-source evaluation).
inline constexpr std::uint32_t kNeighbourWords = 3000;

struct LanguageTable {
  std::string name;
  std::string code;
  std::int32_t base[kKinds] = {};
  Script script[kScriptSlots] = {};
  std::uint16_t share[kScriptSlots] = {};
  std::vector<std::pair<std::uint64_t, std::int8_t>> grams;  // key, delta in 1/8 bit; ascending keys
};

// The counts of a language's training text: every feature of each kind, and
// the kept ones, its most frequent features of all kinds ranked together
// (equal counts by key).
struct LanguageCounts {
  std::unordered_map<std::uint64_t, std::uint32_t> counts[kKinds];
  std::uint64_t totals[kKinds] = {};
  std::vector<std::pair<std::uint64_t, int>> kept;  // key, kind (0-based)
  std::uint32_t smallest = 0;                       // the smallest kept count
  std::vector<std::uint64_t> words;                 // the next kNeighbourWords words, most frequent first
  Script script[kScriptSlots] = {};
  std::uint16_t share[kScriptSlots] = {};
};

// Counts the features of a training text (UTF-8), keeping kept of them.
// Fails (kNoText) for a text without letters.
Outcome CountLanguage(std::string_view text, std::uint32_t kept, LanguageCounts& counts);

// The weights of a language. A kept feature weighs log2(count / total of its
// kind); a feature the language does not keep weighs log2(kUnseen *
// smallest kept count / total of its kind), its base. A language with close
// neighbours (all of them, itself included, in neighbours) weighs every
// feature any of them keeps, as log2((count + kNeighbourCount) / total), and
// every other word among the members' next words that it has seen, count
// times, as its base + log2((count + kNeighbourCount) / kNeighbourCount).
// The base is rounded to 1/4096 bit, the excess of a weight over it to 1/8
// bit.
LanguageTable WeightLanguage(const LanguageCounts& own, std::span<const LanguageCounts* const> neighbours);

// The languages of a model, as WeightLanguage made them.
std::vector<LanguageTable> LanguagesOf(const Model& model);

// The model file of the languages, in their order.
std::vector<std::uint8_t> ModelBytes(const std::vector<LanguageTable>& languages);

}  // namespace mirovant::ngram
