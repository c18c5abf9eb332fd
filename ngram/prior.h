// The prior of the n-gram method: how likely a language is before its text
// is read, from how many people write it. A language's weight is its
// writers' share to the power kPriorPower (at least kPriorFloor writers
// counted, so that a small language keeps a chance on a word or two), added
// once to the text's score in the score's own unit: the shares of the
// likelihood become shares of prior times likelihood. The terms are
// integers worked out once from integers by fixed_math, so answers stay the
// same on every machine and thread.
//
// Errors: none.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirovant::ngram {

// The power of the writers' share, in 1/1000, and the fewest writers a
// language counts with (chosen on short text of the evaluation's dev half:
// see doc/evaluation.md).
inline constexpr int kPriorPower = 300;
inline constexpr std::uint64_t kPriorFloor = 75'000'000;

// The score term of each language, given its writers: power/1000 x
// log2(max(writers, floor) / the largest such count) in the score's unit,
// 0 for the most written language and below 0 for the others.
std::vector<std::int32_t> PriorScores(std::span<const std::uint64_t> writers, int power = kPriorPower,
                                      std::uint64_t floor = kPriorFloor);

}  // namespace mirovant::ngram
