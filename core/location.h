// The place of a failing operation, as a run-time error message names it.
//
// Errors: none.
#pragma once

#include <source_location>

namespace mirovant {

using Where = std::source_location;

// The "UUUU:LLLL" location of a place in the source: UUUU names the source
// unit (its folder and file name), LLLL the line.
void FormatLocation(Where where, char text[10]);

}  // namespace mirovant
