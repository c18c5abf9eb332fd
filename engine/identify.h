// The identification of texts by the n-grams, the profiles, or both; which
// answers can be trusted is reliability.cc's rule.
//
// Errors are values: a text that cannot be identified gets a Result with
// its Error.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/languages.h"
#include "engine/workspace.h"
#include "mirovant/mirovant.h"
#include "ngram/identify.h"

namespace mirovant::engine {

// What identifies the texts: the n-gram model, the profiles, or both (the
// profiles' three measures beside the n-gram answer). Either may be null,
// not both.
struct Engines {
  const NgramSet* ngram = nullptr;
  const LanguageSet* profiles = nullptr;
  bool raw = false;  // the texts as they are (see PrepareText)
};

// Identifies each text, decoded and made NFC unless raw (encoding.h): by
// n-grams when the engines have a model, and
// against every profile when they have profiles, keeping the best in list
// order as mirovant does; with up to `candidates` best languages of the
// method that answers. results[i] belongs to texts[i].
void IdentifyTexts(std::span<const std::string_view> texts, const Engines& engines, int candidates, Workspace& work,
                   std::span<Result> results);

}  // namespace mirovant::engine
