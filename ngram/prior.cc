#include "ngram/prior.h"

#include <algorithm>
#include <cmath>

#include "ngram/fixed_math.h"
#include "ngram/grams.h"
#include "ngram/model.h"

namespace mirovant::ngram {

std::vector<std::int32_t> PriorScores(std::span<const std::uint64_t> writers, int power, std::uint64_t floor) {
  std::vector<std::int32_t> scores(writers.size(), 0);
  floor = std::max<std::uint64_t>(floor, 1);
  std::uint64_t most = floor;
  for (std::uint64_t w : writers) most = std::max(most, w);
  // A text's score counts each character once per kind of feature: the
  // shares divide it by kKinds (identify.cc), so the prior is weighed alike.
  const long double unit = static_cast<long double>(kWeightScale) * kKinds * power / 1000;
  for (std::size_t i = 0; i < writers.size(); ++i)
    scores[i] = static_cast<std::int32_t>(std::llround(unit * Log2Ratio(std::max(writers[i], floor), most)));
  return scores;
}

}  // namespace mirovant::ngram
