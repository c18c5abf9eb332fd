// Whether an answer can be trusted: the engine's use of the rules that
// <mirovant/mirovant.h> declares (ProfileRule, NgramRule), which
// reliability.cc holds with their bars.
//
// Errors: none.
#pragma once

#include "ngram/identify.h"

namespace mirovant::engine {

// Whether an answer by n-grams can be trusted by the library's rule, for a
// text that is plain (PlainText) or not.
bool NgramReliable(const ngram::Answer& answer, bool plain);

}  // namespace mirovant::engine
