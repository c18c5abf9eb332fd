// Identification by n-grams: a first stage by script, then the language
// whose n-gram weights and prior (prior.h) give the text the highest score
// (multinomial naive Bayes). Scores are integers, so answers are the same on
// every machine and for every thread.
//
// Errors are values: a text without letters is an answer that says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ngram/model.h"
#include "ngram/text.h"

namespace mirovant::ngram {

// A text longer than this is identified from its beginning.
inline constexpr std::size_t kTextBytes = 1u << 20;

struct Candidate {
  std::uint32_t language;   // index into the model
  std::int64_t score;       // the sum of weights, in 1/4096 bit
  long double probability;  // see Answer
};

struct Answer {
  bool identified = false;   // false: the text has no letters
  bool script_known = false; // some scored language writes the text's script
  std::size_t used_bytes = 0;
  // The best languages, best first (equal scores in model order). The
  // probability of a language is its share of the likelihood (times its
  // prior) among the languages scored, each text character counted once: the score is
  // divided by the number of kinds of features before it is raised to a
  // power of 2.
  std::vector<Candidate> candidates;
};

// What one thread reuses from text to text.
struct Scratch {
  NormalText text;
  std::vector<std::uint64_t> keys;      // the text's features, in order
  alignas(64) std::int64_t deltas[kMaxLanguages];    // the sum of deltas, in 1/8 bit
  alignas(64) std::int16_t row_sums[kMaxLanguages];  // dense rows' deltas not yet in deltas
  std::vector<std::int64_t> scores;
  std::vector<std::uint32_t> order;     // the languages scored, best first
  std::vector<std::uint32_t> by_index;  // the same in model order
};

// Identifies text against the languages of model whose allowed[i] is
// nonzero (all when allowed is empty), keeping at least `top` candidates;
// prior[i] (PriorScores) is added to language i's score, and every
// language weighs the same when prior is empty.
void Identify(const Model& model, std::string_view text, std::span<const std::uint8_t> allowed,
              std::span<const std::int32_t> prior, int top, Scratch& scratch, Answer& answer);

// The share of the text's letters (in 1/1000) that a language's main
// scripts need for it to be scored: below it, another script's language is
// not considered.
inline constexpr std::uint16_t kScriptShare = 100;

}  // namespace mirovant::ngram
