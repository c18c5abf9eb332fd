// The program driver of mirovant: the run from start to end, the language
// list and the file names of the sample and the profiles.
//
// Errors end the run, with mirovant's message or run-time error.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/names.h"
#include "identify/compare.h"
#include "profile/tables.h"
#include "textio/textio.h"

namespace mirovant {

// Reads the sample file name + "." + ext byte by byte, writes its data
// series for name + ".dat" (one code per line, width 3), fills the
// profile's counts and gives the series' points, which stay valid until the
// next call. The file is left complete under its temporary name until
// PutDataSeriesInPlace, so that a run can write the profile first and one
// that fails on the way leaves the previous .dat and .lng both as they
// were. Ends the run with its message when a count would pass 65535 or the
// series holds fewer than 2 points; the file then takes its name at once,
// with what was written.
std::span<const std::uint8_t> MakeHeldDataSeries(std::string_view name, std::string_view ext,
                                                 SampleProfile& profile);
// Gives the data-series file of MakeHeldDataSeries its name.
void PutDataSeriesInPlace();
// MakeHeldDataSeries, with the file put in place as soon as it is complete.
std::span<const std::uint8_t> MakeDataSeries(std::string_view name, std::string_view ext, SampleProfile& profile);

// Compares the sample with every listed profile file that exists, in the
// order of the list, printing each one's block and keeping the best
// results; reports each listed file that does not exist.
void WalkLanguageList(TextStream& list, const SampleIndex& sample, BestResults& best);

// The whole run; ends with EndRun or RunError.
[[noreturn]] void RunMirovant(int argc, char** argv);

}  // namespace mirovant
