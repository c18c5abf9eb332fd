// The prior of the n-gram method, read from the languages folder's
// prior.tsv: "code<TAB>writers<TAB>name" lines (made by
// tools/make-languages), "%" comments and blank lines.
//
// Errors: LoadPrior returns an Outcome whose message names the file and,
// for a line it cannot take (kDamaged), the line.
#pragma once

#include <string>

#include "core/outcome.h"
#include "engine/languages.h"
#include "mirovant/mirovant.h"

namespace mirovant::engine {

inline constexpr char kPriorFile[] = "prior.tsv";

// Sets set.prior for the model in set (LoadModel) by the choice: by the
// writers of prior.tsv for kPopulation, and for kDefault when the folder
// has the file (even one that cannot be read, which is refused); empty
// (every language weighs the same) for kUniform, and for kDefault without
// the file. A language of the model that the file does not name counts
// with the fewest writers (ngram::kPriorFloor); a line of a language the
// model does not have is passed over.
Outcome LoadPrior(const std::string& folder, Prior choice, NgramSet& set);

}  // namespace mirovant::engine
