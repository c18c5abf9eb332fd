/*
 * Translates between the program's types and the library's row functions. The output row and the
 * diagnostic both take the sample's identity from RowSampleOf, so they describe a sample alike.
 */
#include "id/result.h"

#include <cstring>

#include "core/system_error.h"

namespace mirovant::id {

namespace {

RowSample RowSampleOf(const SampleResult& result) {
  return {.name = result.name, .line = result.line, .record = result.record, .members = result.members};
}

}  // namespace

void FailToRead(int error, SampleResult& result) {
  // Starting from a fresh Result drops any earlier answer. result.name must already be set, since
  // the error code is derived from it.
  result.answer = Result{};
  result.answer.error = {Failure::kCannotRead, FileErrorCode(error, FileAction::kOpen, result.name),
                         std::strerror(error)};
}

RowOptions RowOptionsOf(const Options& options) {
  // Any format but kJson gives TSV rows.
  return {.format = options.format == Format::kJson ? RowFormat::kJson : RowFormat::kTsv,
          .top = options.top,
          .all = options.open.profile_measures,
          .has_min_score = options.has_min_score,
          .min_score = options.min_score,
          .reliable_only = options.reliable_only,
          .bcp47 = options.codes == Codes::kBcp47};
}

void AppendResult(const SampleResult& result, const RowOptions& options, Method method, std::string& out) {
  AppendRow(result.answer, method, RowSampleOf(result), options, out);
}

std::string Diagnostic(const SampleResult& result) { return RowDiagnostic(result.answer, RowSampleOf(result)); }

}  // namespace mirovant::id
