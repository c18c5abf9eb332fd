// The prior's score terms: in the unit the shares of the likelihood divide
// by (4096 per bit, once per kind of feature), the most written language at
// 0, and a language below the floor counted at the floor.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ngram/grams.h"
#include "ngram/model.h"
#include "ngram/prior.h"

namespace mirovant::ngram {
namespace {

TEST(PriorScores, PowerOfTheWritersShareAtLeastTheFloor) {
  const std::int32_t bit = kWeightScale * kKinds;  // one bit of a text's likelihood
  const std::vector<std::uint64_t> writers{250'000, 1'000'000, 0, 100'000, 62'500};
  // Power 1/2 of a quarter is one bit down; 0 writers count as the floor.
  std::vector<std::int32_t> half = PriorScores(writers, 500, 62'500);
  EXPECT_EQ(half, (std::vector<std::int32_t>{-bit, 0, -2 * bit, half[3], -2 * bit}));
  EXPECT_LT(half[3], -bit);
  EXPECT_GT(half[3], -2 * bit);
  // A higher floor lifts the small languages to it.
  std::vector<std::int32_t> floored = PriorScores(writers, 500, 250'000);
  EXPECT_EQ(floored, (std::vector<std::int32_t>{-bit, 0, -bit, -bit, -bit}));
  // Power 0 is the uniform prior.
  EXPECT_EQ(PriorScores(writers, 0, 1), std::vector<std::int32_t>(writers.size(), 0));
  // No language written by anyone: all at the floor, all the same.
  EXPECT_EQ(PriorScores(std::vector<std::uint64_t>{0, 0}), (std::vector<std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace mirovant::ngram
