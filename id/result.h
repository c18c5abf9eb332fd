// One sample's answer, and its row of TSV or JSON (the library's).
//
// Errors: none; a sample that failed is a result that says why.
#pragma once

#include <cstddef>
#include <string>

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
  bool unread = false;  // with --jsonl: the line could not be read as a record with its text
  bool failed() const { return answer.error.failed(); }
};

// A sample that could not be read (kCannotRead): the system error, and the
// number mirovant gives it as the legacy code.
void FailToRead(int error, SampleResult& result);

// The rows the command line asks for.
RowOptions RowOptionsOf(const Options& options);
// Appends the result's row for standard output (AppendRow).
void AppendResult(const SampleResult& result, const RowOptions& options, Method method, std::string& out);
// The message for standard error of a failed or cut sample; empty otherwise.
std::string Diagnostic(const SampleResult& result);

}  // namespace mirovant::id
