// One sample's answer, and its lines of TSV or JSON.
//
// Errors: none; a sample that failed is a result that says why.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "id/options.h"
#include "mirovant/mirovant.h"

namespace mirovant::id {

struct SampleResult {
  std::string name;      // the file name, or empty with a line number
  std::size_t line = 0;  // with --lines: the line number (1 up)
  Result answer;         // its error says why when it was not identified
  // With --jsonl: the record's members as written (those the answer
  // replaces left out), and whether the line was a JSON object at all.
  std::string members;
  bool record = false;
  bool failed() const { return answer.error.failed(); }
};

// A sample that could not be read (kCannotRead): the system error, and the
// number mirovant gives it as the legacy code.
void FailToRead(int error, SampleResult& result);

// Appends the result's line for standard output (a failed sample has its
// row of und too; its message goes to standard error). method: the method
// of the run, which says which of the profiles' measures a row shows.
void AppendResult(const SampleResult& result, const Options& options, Method method, std::string& out);
// The names of the members an answer writes, which a --jsonl record's own
// members of the same names give way to.
std::span<const std::string_view> AnswerMembers();
// The message for standard error of a failed or cut sample; empty otherwise.
std::string Diagnostic(const SampleResult& result);

}  // namespace mirovant::id
