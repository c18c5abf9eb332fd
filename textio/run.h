// The two ends of a run: its start-up, its ordinary end and the end by a
// run-time error.
//
// Errors: these end the run.
#pragma once

#include "core/location.h"

namespace mirovant {

// The start-up state: console streams open, the working precision set, the
// keyboard interrupt armed.
void StartRun();

// The ordinary end: delivers the console output and exits with status.
[[noreturn]] void EndRun(int status, Where where = Where::current());

// Delivers the console output, writes "Runtime error NNN at UUUU:LLLL." and
// exits with code as status. The location names the source unit and line of
// the failing operation.
[[noreturn]] void RunError(int code, Where where = Where::current());

}  // namespace mirovant
