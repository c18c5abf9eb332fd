// The sample's shared tables, zero at start. Tables indexed by character
// code have 256 cells and use 32..255; codes below 32 never enter a data
// series, and their Clip cells stay 0 (the clipped slot).
#pragma once

#include <array>
#include <cstdint>

#include "textio/real.h"

namespace mirovant {

inline constexpr int SlotCount = 30;     // effective slots 1..30; slot 0 is clipped
inline constexpr int MaxDimension = 2;   // single characters and pairs
inline constexpr int kFirstCode = 32;
inline constexpr int kLastCode = 255;
inline constexpr int kCodeCount = kLastCode - kFirstCode + 1;  // 224

using CodeTable = std::array<std::uint8_t, kLastCode + 1>;
using Histogram1 = std::array<Real, SlotCount + 1>;
using Histogram2 = std::array<std::array<Real, SlotCount + 1>, SlotCount + 1>;

// Occurrence count per code (MakeDataSeries); after BuildClipFunction the
// count of rank r stands at position 31 + r.
extern std::array<std::uint16_t, kLastCode + 1> OccurrenceCount;
extern std::int32_t PointCount;
// RankedCodes[r], r = 1..224: the codes by descending count, ties by code.
extern std::array<std::uint8_t, kCodeCount + 1> RankedCodes;
// Clip[c]: the slot of code c, 0..30.
extern CodeTable Clip;
extern Histogram1 Hist1;
extern Histogram2 Hist2;
extern Real Root1;
extern Real Root2;

}  // namespace mirovant
