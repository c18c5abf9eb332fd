// One sample's result, and its lines of TSV or JSON.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "id/languages.h"
#include "id/options.h"
#include "id/parallel.h"
#include "identify/identify.h"

namespace mirovant::id {

// What identifies the samples: the n-gram model, the profiles, or both
// (the profiles' three measures beside the n-gram answer). Either may be
// null, not both.
struct Engines {
  const NgramSet* ngram = nullptr;
  const LanguageSet* profiles = nullptr;
};

struct SampleResult {
  std::string name;       // the file name, or empty with a line number
  std::size_t line = 0;   // with --lines: the line number (1 up)
  bool failed = false;
  std::string error;      // why it failed
  int status = 0;         // the number of the failure (see the manual page)
  BestResults best;       // by the profiles, when they are used
  ngram::Answer ngram;    // by the n-grams, when they are used
  // The languages of the best averages, best first (indexes into the
  // language set), at least the two the reliability rule looks at.
  std::vector<Ranking::Entry> candidates;
  bool reliable = false;
  bool cut = false;       // too large for the counts: identified from its beginning
  bool profile_cut = false;  // the profiles' counts filled before the text's end
  std::size_t used_bytes = 0;
};

// Identifies each text: by n-grams when the engines have a model, and
// against every profile when they have profiles, keeping the best in list
// order as mirovant does; with the top candidates (at least 2) of the
// method that answers. results[i] belongs to texts[i].
void IdentifyTexts(std::span<const std::string_view> texts, const Engines& engines, int candidates, Workspace& work,
                   std::span<SampleResult> results);

// Whether an answer can be trusted: a rule on the best average, its lead
// over the second language's, the length of the text used, and whether the
// text is plain UTF-8 text (PlainText).
bool Reliable(double best, double second, std::size_t bytes, bool plain);
// The same for an answer by n-grams.
bool NgramReliable(const ngram::Answer& answer, bool plain);
bool PlainText(std::string_view text);

// A sample that could not be read: the system error as mirovant numbers it.
void FailToRead(int error, SampleResult& result);

// Appends the result's line for standard output (none for a failed sample
// in TSV, whose message goes to standard error).
void AppendResult(const SampleResult& result, const Options& options, const Engines& engines, std::string& out);
// The message for standard error of a failed or cut sample; empty otherwise.
std::string Diagnostic(const SampleResult& result);

}  // namespace mirovant::id
