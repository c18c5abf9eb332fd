// How many processors this process may run on.
//
// Errors: none; a system that cannot say counts as one processor.
#pragma once

namespace mirovant {

// The processors of this process's affinity mask, else those online; at
// least 1.
int ProcessorCount();

}  // namespace mirovant
