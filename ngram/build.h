// Making a model: each language's n-gram weights from its training text,
// and the file that holds them all. A language's weights depend on its own
// text alone, so languages can be taken from another model unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ngram/model.h"

namespace mirovant::ngram {

// How many n-grams of all orders together a language keeps by default, and
// the weight of an n-gram it does not keep, as a share of the smallest kept
// count: both chosen on the development half of the cross-source
// evaluation (10,000 to 80,000 kept, shares 0.01 to 1; see the README).
inline constexpr std::uint32_t kDefaultKept = 20000;
inline constexpr double kUnseen = 0.1;

struct LanguageTable {
  std::string name;
  std::string code;
  std::int32_t base[5] = {};
  Script script[kScriptSlots] = {};
  std::uint16_t share[kScriptSlots] = {};
  std::vector<std::pair<std::uint64_t, std::uint8_t>> grams;  // key, delta in 1/16 bit; ascending keys
};

// The weights of a language from its training text (UTF-8): its kept most
// frequent n-grams (orders ranked together; equal counts by key) weigh
// log2(count / total of the order); an n-gram it does not keep weighs
// log2(unseen * smallest kept count / total of the order). The weight of an
// unkept n-gram is rounded to 1/4096 bit, the excess of a kept one over it
// to 1/16 bit. False, with a message, for a text without letters.
bool BuildLanguage(std::string_view text, std::uint32_t kept, double unseen, LanguageTable& table, std::string& error);

// The languages of a model, as BuildLanguage would have made them.
std::vector<LanguageTable> LanguagesOf(const Model& model);

// The model file of the languages, in their order.
std::vector<std::uint8_t> ModelBytes(const std::vector<LanguageTable>& languages);

}  // namespace mirovant::ngram
