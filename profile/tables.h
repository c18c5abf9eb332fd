// The tables of a sample's profile and of a language's, with the constants
// and index arithmetic they share. Tables indexed by character code have 256
// cells and use 32..255; codes below 32 never enter a data series, and their
// Clip cells stay 0 (the clipped slot).
//
// Errors: none.
#pragma once

#include <array>
#include <cstdint>

#include "core/real.h"

namespace mirovant {

inline constexpr int SlotCount = 30;     // effective slots 1..30; slot 0 is clipped
inline constexpr int MaxDimension = 2;   // single characters and pairs
inline constexpr int kFirstCode = 32;
inline constexpr int kLastCode = 255;
inline constexpr int kCodeCount = kLastCode - kFirstCode + 1;  // 224

using CountTable = std::array<std::uint16_t, kLastCode + 1>;
using RankTable = std::array<std::uint8_t, kCodeCount + 1>;
using CodeTable = std::array<std::uint8_t, kLastCode + 1>;
using Histogram1 = std::array<Real, SlotCount + 1>;
using Histogram2 = std::array<std::array<Real, SlotCount + 1>, SlotCount + 1>;

// Ranks run from 1 (the most frequent code) to 224. The ranks 1..30 get the
// slots 30 down to 1.
constexpr int SlotOfRank(int rank) { return SlotCount + 1 - rank; }
// The position in OccurrenceCount that holds the count of a rank once the
// clip function has reordered it (31 + rank); before the sort, the code
// that starts at that rank's position.
constexpr int CountPositionOfRank(int rank) { return kFirstCode - 1 + rank; }

// A sample's profile, filled step by step: the data series gives the
// counts, the clip function the ranks and slots, the statistics the
// histograms, the roots and the header values.
struct SampleProfile {
  // Occurrence count per code; after BuildClipFunction the count of rank r
  // stands at CountPositionOfRank(r), largest first.
  CountTable OccurrenceCount{};
  std::int32_t PointCount = 0;
  // RankedCodes[r], r = 1..224: the codes by descending count, ties by code.
  RankTable RankedCodes{};
  // Clip[c]: the slot of code c, 0..30.
  CodeTable Clip{};
  Histogram1 Hist1{};
  Histogram2 Hist2{};
  Real Root1;
  Real Root2;
  // The header statistics of the profile file.
  Real Centroid;
  Real CentroidSquare;
  Real Variance;
};

// One language's profile, as its profile file gives it.
struct LanguageProfile {
  CodeTable LangClip{};
  Histogram1 LangHist1{};
  Histogram2 LangHist2{};
  Real LangRoot1;
  Real LangRoot2;
};

}  // namespace mirovant
