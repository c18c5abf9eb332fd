// The identification of texts by the n-grams, the profiles, or both, and
// the rule that says which answers can be trusted.
//
// Errors are values: a text that cannot be identified gets a Result with
// its Error.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/languages.h"
#include "engine/parallel.h"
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

// Whether an answer by the profiles can be trusted: a rule on the best
// average, its lead over the second language's, the length of the text
// used, and whether the text is plain UTF-8 text (PlainText).
bool Reliable(double best, double second, std::size_t bytes, bool plain);
// The same for an answer by n-grams.
bool NgramReliable(const ngram::Answer& answer, bool plain);
// Whether at most 1 in 100 of the bytes is a control byte (other than tab,
// line feed, form feed, carriage return) or not part of a UTF-8 character.
bool PlainText(std::string_view text);

}  // namespace mirovant::engine
