// The profile reader on any bytes: the reading from memory (ParseProfile)
// and the reading of a real file (ReadProfile, in a child) must agree on
// the outcome and on every table cell, and what they give must be a
// language profile the comparison can use.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/profile_file.h"
#include "fuzz/fuzz_support.h"
#include "profile/profile.h"
#include "textio/real_run.h"

using namespace mirovant;

namespace {

// Every cell of the tables, in one order.
template <class Visit>
void ForEachValue(const LanguageProfile& p, Visit visit) {
  for (int i = 0; i <= SlotCount; ++i) visit(static_cast<long double>(p.LangHist1[i]));
  for (int i = 0; i <= SlotCount; ++i)
    for (int j = 0; j <= SlotCount; ++j) visit(static_cast<long double>(p.LangHist2[i][j]));
  visit(static_cast<long double>(p.LangRoot1));
  visit(static_cast<long double>(p.LangRoot2));
}

void CheckProfile(const LanguageProfile& p, bool complete) {
  for (int c = 0; c <= kLastCode; ++c) {
    FUZZ_CHECK(p.LangClip[c] <= SlotCount, "clip slot of code " + std::to_string(c));
    if (c < kFirstCode) FUZZ_CHECK(p.LangClip[c] == 0, "a code below 32 has a slot");
  }
  if (!complete) return;
  FUZZ_CHECK(p.LangHist1[0] == 0, "slot 0 of Hist1");
  for (int t = 0; t <= SlotCount; ++t) FUZZ_CHECK(p.LangHist2[0][t] == 0 && p.LangHist2[t][0] == 0, "slot 0 of Hist2");
  ForEachValue(p, [](long double v) {
    FUZZ_CHECK(std::isfinite(v), "a value that is not finite");
    FUZZ_CHECK(v == 0 || (std::fabs(v) >= 0x1p-128L && std::fabs(v) < 0x1p127L), "a value outside the Real range");
    FUZZ_CHECK(static_cast<long double>(Store(v)) == v, "a value that is not a stored Real");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static LanguageProfile parsed;
  parsed = LanguageProfile{};
  int code = ParseProfile(bytes, parsed);
  FUZZ_CHECK(code == 0 || code == 106 || code == 205, "ParseProfile gave " + std::to_string(code));
  CheckProfile(parsed, code == 0);

  // The same bytes as a file. A reading that succeeds in memory must
  // succeed on the file, in this process (a failure would end it, which the
  // fuzzer reports); one that fails must end a child's run with its code.
  fuzz::WriteScratchFile("p.lng", bytes);
  if (code != 0) {
    if (!fuzz::ChosenForChild(data, size)) return 0;
    fuzz::ChildResult child = fuzz::RunInChild([] {
      static LanguageProfile read;
      ReadProfile(fuzz::ScratchPath("p.lng"), read);
    });
    FUZZ_CHECK(child.status == code, "the file reader ended with " + std::to_string(child.status) +
                                         ", the reader from memory with " + std::to_string(code));
    FUZZ_CHECK(fuzz::TrailingRunErrorCode(child.out) == code, "no run-time error line: " + child.out);
    return 0;
  }
  static LanguageProfile read;
  read = LanguageProfile{};
  ReadProfile(fuzz::ScratchPath("p.lng"), read);
  FUZZ_CHECK(read.LangClip == parsed.LangClip, "the two readers give different clip functions");
  std::string cells;
  std::string read_cells;
  ForEachValue(parsed, [&](long double v) { cells.append(reinterpret_cast<const char*>(&v), 10); });
  ForEachValue(read, [&](long double v) { read_cells.append(reinterpret_cast<const char*>(&v), 10); });
  FUZZ_CHECK(read_cells == cells, "the two readers give different values");
  return 0;
}
