/*
 * Defines, with static storage, one sample's counts, ranks, slots, histograms and roots of
 * autocorrelation.
 */
#include "profile/tables.h"

namespace mirovant {

std::array<std::uint16_t, kLastCode + 1> OccurrenceCount{};
std::int32_t PointCount = 0;
std::array<std::uint8_t, kCodeCount + 1> RankedCodes{};
CodeTable Clip{};
Histogram1 Hist1{};
Histogram2 Hist2{};
Real Root1;
Real Root2;

}  // namespace mirovant
