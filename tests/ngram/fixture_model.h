// The fixture model: six languages of the identification fixtures, 2,000
// features each, made once for the tests of the model's units.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ngram/build.h"
#include "ngram/model.h"

namespace mirovant::ngram {

inline const char* const kFixtureLanguages[] = {"czech", "english", "french", "german", "italian", "spanish"};

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes in 8-byte words, as the reader wants them.
inline std::vector<std::uint64_t> Aligned(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint64_t> words((bytes.size() + 7) / 8);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

inline const std::vector<std::uint8_t>& FixtureModel() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<LanguageTable> tables;
    for (const char* name : kFixtureLanguages) {
      LanguageCounts counts;
      Outcome counted = CountLanguage(Fixture(std::string(name) + "-train.txt"), 2000, counts);
      if (!counted.ok()) ADD_FAILURE() << name << ": " << counted.message();
      LanguageTable table = WeightLanguage(counts, {});
      table.name = name;
      table.code = std::string(name).substr(0, 3);
      tables.push_back(std::move(table));
    }
    return ModelBytes(tables);
  }();
  return bytes;
}

}  // namespace mirovant::ngram
