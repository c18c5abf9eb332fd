// The sample's profile from its data series, in one streamed pass.
//
// Each point enters the sums once, and the pairs are counted cyclically: the
// last point is paired with the first. Every value is stored as a Real where
// it is assigned, in the order of additions given below.
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {

void FinishProfile(const SeriesSums& sums, SampleProfile& p) {
  // Header statistics.
  long double n = p.PointCount;
  Real ValueSum = Store(static_cast<long double>(sums.ValueSum));
  Real SquareSum = Store(static_cast<long double>(sums.SquareSum));
  p.Centroid = Store(Divide(ValueSum, n));
  p.CentroidSquare = Store(p.Centroid * p.Centroid);
  p.Variance = Store(Divide(SquareSum, n) - p.CentroidSquare);

  // Histograms and roots of autocorrelation, rank by rank. A pair that
  // never occurs has the value 0, whose square leaves the stored root sum
  // as it is, so only the pairs counted are added; in the same order.
  Real Root1;
  Real Root2;
  for (int r = 1; r <= SlotCount; ++r) {
    int s = SlotOfRank(r);
    p.Hist1[s] = Store(Divide(p.OccurrenceCount[CountPositionOfRank(r)], n));
    Root1 = Store(Root1 + p.Hist1[s] * p.Hist1[s]);
    for (int q = 1; q <= SlotCount; ++q) {
      int t = SlotOfRank(q);
      if (sums.PairCount[s][t] == 0) {
        p.Hist2[s][t] = Real{};
        continue;
      }
      p.Hist2[s][t] = Store(Divide(sums.PairCount[s][t], n));
      Root2 = Store(Root2 + p.Hist2[s][t] * p.Hist2[s][t]);
    }
  }
  p.Hist1[0] = Real{};
  for (int t = 0; t <= SlotCount; ++t) p.Hist2[0][t] = p.Hist2[t][0] = Real{};
  p.Root1 = Store(SquareRoot(Root1));
  p.Root2 = Store(SquareRoot(Root2));
}

void ProfileOfSeries(std::span<const std::uint8_t> series, SampleProfile& profile) {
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
  FinishProfile(sums, profile);
}

namespace {

std::uint8_t ReadCode(TextStream& stream, Where where = Where::current()) {
  return static_cast<std::uint8_t>(ReadInteger(stream, where));
}

}  // namespace

void BuildProfile(std::string_view name, SampleProfile& profile) {
  NamePart base(name);
  String255 series(base);
  series.Append(".dat");

  TextStream file;
  OpenForReading(file, series);
  SeriesSums sums;
  std::uint8_t FirstValues[MaxDimension];
  FirstValues[0] = ReadCode(file);
  FirstValues[1] = ReadCode(file);
  sums.Window[0] = FirstValues[0];
  sums.Window[1] = FirstValues[1];
  AccumulatePoint(sums, profile.Clip);
  while (!AtEnd(file)) {
    sums.Window[0] = sums.Window[1];
    sums.Window[1] = ReadCode(file);
    AccumulatePoint(sums, profile.Clip);
  }
  Close(file);
  sums.Window[0] = sums.Window[1];  // the wrap-around pair
  sums.Window[1] = FirstValues[0];
  AccumulatePoint(sums, profile.Clip);

  FinishProfile(sums, profile);
  WriteProfile(base, profile);
}

}  // namespace mirovant
