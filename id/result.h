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

struct SampleResult {
  std::string name;       // the file name, or empty with a line number
  std::size_t line = 0;   // with --lines: the line number (1 up)
  bool failed = false;
  std::string error;      // why it failed
  int status = 0;         // the number of the failure (see the manual page)
  BestResults best;
  // The languages of the best averages, best first (indexes into the
  // language set), at least the two the reliability rule looks at.
  std::vector<Ranking::Entry> candidates;
  bool reliable = false;
  bool cut = false;       // too large for the counts: identified from its beginning
  std::size_t used_bytes = 0;
};

// Scores each text against every language, keeping the best in list order
// as mirovant does, and the top candidates (at least 2); results[i] belongs
// to texts[i].
void IdentifyTexts(std::span<const std::string_view> texts, const LanguageSet& languages, int candidates,
                   Workspace& work, std::span<SampleResult> results);

// Whether an answer can be trusted: a rule on the best average, its lead
// over the second language's, the length of the text used, and whether the
// text is plain UTF-8 text (PlainText).
bool Reliable(double best, double second, std::size_t bytes, bool plain);
bool PlainText(std::string_view text);

// A sample that could not be read: the system error as mirovant numbers it.
void FailToRead(int error, SampleResult& result);

// Appends the result's line for standard output (none for a failed sample
// in TSV, whose message goes to standard error).
void AppendResult(const SampleResult& result, const Options& options, const LanguageSet& languages,
                  std::string& out);
// The message for standard error of a failed or cut sample; empty otherwise.
std::string Diagnostic(const SampleResult& result);

}  // namespace mirovant::id
