// Sample profiling: data series, clip function, statistics, profile file.
#pragma once

#include <string_view>

#include "profile/tables.h"

namespace mirovant {

// Reads the sample file name + "." + ext byte by byte, writes its data
// series to name + ".dat" (one code per line, width 3) and fills
// OccurrenceCount and PointCount. Ends the run with its message when a count
// would pass 65535 or the series holds fewer than 2 points.
void MakeDataSeries(std::string_view name, std::string_view ext);

// Ranks the codes 32..255 by descending count (stable, ties by code), fills
// RankedCodes and Clip, and reorders OccurrenceCount in step.
void BuildClipFunction();

// Reads name + ".dat" back, computes Hist1, Hist2, Root1, Root2 and the
// header statistics, and writes name + ".lng".
void BuildProfile(std::string_view name);

// The 1144-line profile file name + ".lng" of the sample's shared tables.
void WriteProfile(std::string_view name, Real Centroid, Real CentroidSquare, Real Variance);

// One language's profile, local to one comparison.
struct LanguageProfile {
  CodeTable LangClip{};
  Histogram1 LangHist1{};
  Histogram2 LangHist2{};
  Real LangRoot1;
  Real LangRoot2;
};

// Reads a profile file by position into profile. Every LangClip entry ends
// within 0..30: a clip line whose code (low 8 bits) is below 32 is ignored,
// a slot above 30 is taken as 0, and an unlisted code stays clipped.
void ReadProfile(std::string_view name, LanguageProfile& profile);

}  // namespace mirovant
