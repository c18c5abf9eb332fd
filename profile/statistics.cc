// The sample's profile from its data series, read back in one streamed pass.
//
// Each point enters the sums once, and the pairs are counted cyclically: the
// last point is paired with the first. Every value is stored as a Real where
// it is assigned, in the order of additions given below.
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {

namespace {

// The working state of one BuildProfile call. The two sums are whole
// numbers below 2^40 (at most 224 x 65535 points of at most 255), which a
// Real holds exactly: storing each partial sum as a Real would give these
// same values, so they are kept as integers and stored once.
struct Accumulator {
  std::uint16_t PairCount[SlotCount + 1][SlotCount + 1] = {};
  std::uint8_t Window[MaxDimension] = {};  // Window[0] is the earlier point
  std::uint64_t ValueSum = 0;
  std::uint64_t SquareSum = 0;
};

void AccumulatePoint(Accumulator& a) {
  std::uint64_t x = a.Window[0];
  a.ValueSum += x;
  a.SquareSum += x * x;
  int s = Clip[a.Window[0]];
  int t = Clip[a.Window[1]];
  if (s != 0 && t != 0) ++a.PairCount[s][t];
}

std::uint8_t ReadCode(TextStream& stream) { return static_cast<std::uint8_t>(ReadInteger(stream)); }

}  // namespace

void BuildProfile(std::string_view name) {
  NamePart base(name);
  String255 series(base);
  series.Append(".dat");

  TextStream file;
  OpenForReading(file, series);
  Accumulator a;
  std::uint8_t FirstValues[MaxDimension];
  FirstValues[0] = ReadCode(file);
  FirstValues[1] = ReadCode(file);
  a.Window[0] = FirstValues[0];
  a.Window[1] = FirstValues[1];
  AccumulatePoint(a);
  while (!AtEnd(file)) {
    a.Window[0] = a.Window[1];
    a.Window[1] = ReadCode(file);
    AccumulatePoint(a);
  }
  Close(file);
  a.Window[0] = a.Window[1];  // the wrap-around pair
  a.Window[1] = FirstValues[0];
  AccumulatePoint(a);

  // Header statistics.
  long double n = PointCount;
  Real ValueSum = Store(static_cast<long double>(a.ValueSum));
  Real SquareSum = Store(static_cast<long double>(a.SquareSum));
  Real Centroid = Store(Divide(ValueSum, n));
  Real CentroidSquare = Store(Centroid * Centroid);
  Real Variance = Store(Divide(SquareSum, n) - CentroidSquare);

  // Histograms and roots of autocorrelation; slot s = 31 - r belongs to rank r.
  Root1 = Real{};
  Root2 = Real{};
  for (int r = 1; r <= SlotCount; ++r) {
    int s = 31 - r;
    Hist1[s] = Store(Divide(OccurrenceCount[31 + r], n));
    Root1 = Store(Root1 + Hist1[s] * Hist1[s]);
    for (int q = 1; q <= SlotCount; ++q) {
      int t = 31 - q;
      Hist2[s][t] = Store(Divide(a.PairCount[s][t], n));
      Root2 = Store(Root2 + Hist2[s][t] * Hist2[s][t]);
    }
  }
  Hist1[0] = Real{};
  for (int t = 0; t <= SlotCount; ++t) Hist2[0][t] = Hist2[t][0] = Real{};
  Root1 = Store(SquareRoot(Root1));
  Root2 = Store(SquareRoot(Root2));

  WriteProfile(base, Centroid, CentroidSquare, Variance);
}

}  // namespace mirovant
