// Codes as users give them: ISO 639-3 with or without a script, ISO 639-1,
// BCP 47 tags with a script or a region, macrolanguages, any letter case.
#include <gtest/gtest.h>

#include <string>

#include "engine/codes.h"

namespace mirovant::engine {
namespace {

TEST(Codes, WhatAnItemNames) {
  struct Case {
    const char* code;  // the language's own
    const char* item;  // what the user gave
    bool names;
  };
  const Case cases[] = {
      {"eng", "eng", true},         {"eng", "en", true},          {"eng", "EN", true},
      {"eng", "en-GB", true},       {"eng", "en_US", true},       {"eng", "de", false},
      {"srp-Latn", "srp", true},    {"srp-Latn", "sr", true},     {"srp-Latn", "sr-Latn", true},
      {"srp-Latn", "SR-latn", true}, {"srp-Latn", "sr-Cyrl", false}, {"srp-Cyrl", "sr-Cyrl-RS", true},
      {"zho-Hant", "zh", true},     {"zho-Hant", "zh-Hant", true}, {"zho-Hans", "zh-Hant", false},
      {"zho-Hans", "zh-TW", true},  // a region does not narrow it
      {"nob", "no", true},          {"nno", "nor", true},         {"nob", "nb", true},
      {"nno", "nb", false},         {"hrv", "sh", true},          {"kmr", "ku", true},
      {"ast", "ast", true},         {"ast", "as", false},         {"asm", "as", true},
      {"und", "und", false},        {"eng", "", false},           {"eng", "e", false},
      {"eng", "english", false},    {"eng", "-", false},          {"fra", "fr-", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeMatches(c.code, c.item), c.names) << c.code << " / " << c.item;
}

TEST(Codes, ShortestTag) {
  const std::pair<const char*, const char*> cases[] = {
      {"eng", "en"}, {"srp-Latn", "sr-Latn"}, {"zho-Hant", "zh-Hant"}, {"ast", "ast"},
      {"nob", "nb"}, {"kmr", "kmr"},          {"und", "und"},          {"x-custom", "x-custom"},
  };
  for (const auto& [code, tag] : cases) EXPECT_EQ(TagOf(code), tag) << code;
}

}  // namespace
}  // namespace mirovant::engine
