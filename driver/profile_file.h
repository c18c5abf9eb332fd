// The profile files of a run: a data series read back into a profile, and
// profiles written and read by name through the text streams.
//
// Errors end the run: a failure of a file, or a value that cannot be
// stored, ends it with its run-time error (textio.h).
#pragma once

#include <string_view>

#include "profile/profile.h"

namespace mirovant {

// Reads the data-series file name + ".dat" back and completes the profile,
// whose counts and clip function are made; then writes name + ".lng".
void BuildProfile(std::string_view name, SampleProfile& profile);

// The 1144-line profile file name + ".lng" of the profile.
void WriteProfile(std::string_view name, const SampleProfile& profile);

// Reads a profile file by position into profile. Every LangClip entry ends
// within 0..30: a clip line whose code (low 8 bits) is below 32 is ignored,
// a slot above 30 is taken as 0, and an unlisted code stays clipped. A
// failure of the file ends the run; a value too large to store too.
void ReadProfile(std::string_view name, LanguageProfile& profile);

}  // namespace mirovant
