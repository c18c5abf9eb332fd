// The sample's profile from its data series, in one streamed pass.
//
// Each point enters the sums once, and the pairs are counted cyclically: the
// last point is paired with the first. Every value is stored as a Real where
// it is assigned, in the order of additions given below.
#include "core/real.h"
#include "profile/profile.h"

namespace mirovant {

int FinishProfile(const SeriesSums& sums, SampleProfile& p) {
  // Each value is stored where it is assigned; a failure (none can happen
  // with at least 2 points, whose counts are below n) is returned.
  int failure = 0;
  auto store = [&](long double value) {
    Real stored;
    if (int code = TryStore(value, stored); code != 0 && failure == 0) failure = code;
    return stored;
  };
  auto divide = [&](long double dividend, long double divisor) {
    long double quotient = 0;
    if (int code = TryDivide(dividend, divisor, quotient); code != 0 && failure == 0) failure = code;
    return quotient;
  };
  auto root = [&](long double value) {
    long double result = 0;
    if (int code = TrySquareRoot(value, result); code != 0 && failure == 0) failure = code;
    return result;
  };

  // Header statistics.
  long double n = p.PointCount;
  Real ValueSum = store(static_cast<long double>(sums.ValueSum));
  Real SquareSum = store(static_cast<long double>(sums.SquareSum));
  p.Centroid = store(divide(ValueSum, n));
  p.CentroidSquare = store(p.Centroid * p.Centroid);
  p.Variance = store(divide(SquareSum, n) - p.CentroidSquare);

  // Histograms and roots of autocorrelation, rank by rank. A pair that
  // never occurs has the value 0, whose square leaves the stored root sum
  // as it is, so only the pairs counted are added; in the same order.
  Real Root1;
  Real Root2;
  for (int r = 1; r <= SlotCount; ++r) {
    int s = SlotOfRank(r);
    p.Hist1[s] = store(divide(p.OccurrenceCount[CountPositionOfRank(r)], n));
    Root1 = store(Root1 + p.Hist1[s] * p.Hist1[s]);
    for (int q = 1; q <= SlotCount; ++q) {
      int t = SlotOfRank(q);
      if (sums.PairCount[s][t] == 0) {
        p.Hist2[s][t] = Real{};
        continue;
      }
      p.Hist2[s][t] = store(divide(sums.PairCount[s][t], n));
      Root2 = store(Root2 + p.Hist2[s][t] * p.Hist2[s][t]);
    }
  }
  p.Hist1[0] = Real{};
  for (int t = 0; t <= SlotCount; ++t) p.Hist2[0][t] = p.Hist2[t][0] = Real{};
  p.Root1 = store(root(Root1));
  p.Root2 = store(root(Root2));
  return failure;
}

int ProfileOfSeries(std::span<const std::uint8_t> series, SampleProfile& profile) {
  BuildClipFunction(profile);
  SeriesSums sums;
  for (std::size_t i = 0; i + 1 < series.size(); ++i) {
    sums.Window[0] = series[i];
    sums.Window[1] = series[i + 1];
    AccumulatePoint(sums, profile.Clip);
  }
  sums.Window[0] = series.back();  // the wrap-around pair
  sums.Window[1] = series.front();
  AccumulatePoint(sums, profile.Clip);
  return FinishProfile(sums, profile);
}

}  // namespace mirovant
