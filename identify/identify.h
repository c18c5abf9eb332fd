// Identification: scoring the sample's profile against one language's.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/real.h"
#include "textio/short_string.h"

namespace mirovant {

// The language being scored, set by the walk over the language list.
extern String255 LanguageName;

// The best results of the run: reset by the driver before the walk, raised
// by CompareWithProfile only on a strictly better value, reported after it.
// TestedCount counts every comparison.
extern Real BestCorrelation1;
extern Real BestCorrelation2;
extern Real BestAverage;
extern String255 BestLanguage1;
extern String255 BestLanguage2;
extern String255 BestLanguage3;
extern std::uint32_t TestedCount;

// Reads the profile file, prints the language's four-line block, updates
// the best results and counts the comparison.
void CompareWithProfile(std::string_view profile_file_name);

}  // namespace mirovant
