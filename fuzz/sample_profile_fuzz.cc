// Profiling a sample from any bytes. In memory: the data series, the clip
// function and the statistics, whose tables must keep their invariants.
// Through files, in a child: the whole pipeline of a run (the sample file,
// its data-series file read back, the profile file written), whose profile
// file must be byte for byte the one written from the tables made in
// memory. The profile file read back must give the same clip function,
// values within their written decimals, and a comparison without failure.
#include <cstdlib>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/profile_file.h"
#include "fuzz/fuzz_support.h"
#include "identify/compare.h"
#include "profile/profile.h"
#include "textio/real_run.h"

using namespace mirovant;

namespace {

bool ScratchExists(const std::string& name) {
  struct stat s;
  return ::stat(fuzz::ScratchPath(name).c_str(), &s) == 0;
}

void CheckTables(const SampleProfile& p, const std::vector<std::uint8_t>& series, const CountTable& counts) {
  const auto n = static_cast<long double>(p.PointCount);
  FUZZ_CHECK(p.PointCount == static_cast<std::int32_t>(series.size()), "PointCount");
  // RankedCodes: a permutation of 32..255 by descending count, ties by code.
  std::vector<bool> seen(256, false);
  for (int r = 1; r <= kCodeCount; ++r) {
    int c = p.RankedCodes[r];
    FUZZ_CHECK(c >= kFirstCode && !seen[c], "RankedCodes is not a permutation");
    seen[c] = true;
    FUZZ_CHECK(p.OccurrenceCount[CountPositionOfRank(r)] == counts[c], "the count of rank " + std::to_string(r));
    if (r > 1) {
      int b = p.RankedCodes[r - 1];
      FUZZ_CHECK(counts[b] > counts[c] || (counts[b] == counts[c] && b < c), "ranking order at " + std::to_string(r));
    }
  }
  // Clip: the first 30 ranks get the slots 30..1, every other code 0.
  for (int c = 0; c <= kLastCode; ++c) FUZZ_CHECK(p.Clip[c] <= SlotCount, "a slot above 30");
  for (int r = 1; r <= kCodeCount; ++r) {
    int slot = r <= SlotCount ? SlotOfRank(r) : 0;
    FUZZ_CHECK(p.Clip[p.RankedCodes[r]] == slot, "the slot of rank " + std::to_string(r));
  }
  for (int c = 0; c < kFirstCode; ++c) FUZZ_CHECK(p.Clip[c] == 0, "a code below 32 has a slot");
  // Hist1 is the stored count over N; Hist2 the stored pair counts over N.
  FUZZ_CHECK(p.Hist1[0] == 0, "Hist1[0]");
  for (int r = 1; r <= SlotCount; ++r) {
    long double expected = Store(counts[p.RankedCodes[r]] / n);
    FUZZ_CHECK(p.Hist1[SlotOfRank(r)] == expected, "Hist1 of rank " + std::to_string(r));
  }
  std::uint64_t pairs[SlotCount + 1][SlotCount + 1] = {};
  for (std::size_t i = 0; i < series.size(); ++i) {
    int s = p.Clip[series[i]];
    int t = p.Clip[series[(i + 1) % series.size()]];
    if (s != 0 && t != 0) ++pairs[s][t];
  }
  for (int s = 0; s <= SlotCount; ++s)
    for (int t = 0; t <= SlotCount; ++t)
      FUZZ_CHECK(p.Hist2[s][t] == Store(static_cast<long double>(pairs[s][t]) / n), "Hist2 of a pair");
  FUZZ_CHECK(p.Root1 > 0 && p.Root1 <= 1, "Root1");
  FUZZ_CHECK(p.Root2 >= 0 && p.Root2 <= 1, "Root2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SampleProfile profile;
  profile = SampleProfile{};
  DataSeries series_maker(profile);
  std::vector<std::uint8_t> series;
  bool full = false;
  auto emit = [&](int point) {
    if (point < 0 || full) return;
    if (!series_maker.Count(static_cast<std::uint8_t>(point))) {
      full = true;
      return;
    }
    series.push_back(static_cast<std::uint8_t>(point));
  };
  for (std::size_t i = 0; i < size && !full; ++i) emit(series_maker.PointOf(data[i]));
  emit(series_maker.ClosingPoint());
  for (std::uint8_t point : series) FUZZ_CHECK(point >= 32, "a point below 32");
  for (std::size_t i = 0; i + 1 < series.size(); ++i)
    FUZZ_CHECK(!(series[i] == 32 && series[i + 1] == 32), "two blank points together");
  if (!series.empty()) {
    FUZZ_CHECK(series.back() == 32 || full, "the series does not end with a blank");
    FUZZ_CHECK(series.front() != 32, "the series starts with a blank");
  }
  const CountTable counts = profile.OccurrenceCount;

  // The run's pipeline through files: a sample that stops the run with
  // its message goes to a child; every other runs here.
  fuzz::WriteScratchFile("s.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  if (full || series.size() < static_cast<std::size_t>(kShortestSeries)) {
    if (!fuzz::ChosenForChild(data, size)) return 0;
    std::remove(fuzz::ScratchPath("s.lng").c_str());
    fuzz::ChildResult run = fuzz::RunInChild([] {
      static SampleProfile p;
      MakeDataSeries(fuzz::ScratchPath("s"), "txt", p);
      BuildClipFunction(p);
      BuildProfile(fuzz::ScratchPath("s"), p);
    });
    FUZZ_CHECK(run.status == 0, "the run ended with " + std::to_string(run.status) + ": " + run.out);
    FUZZ_CHECK(run.out.ends_with("Halting.\r\n"), "no halting message: " + run.out);
    FUZZ_CHECK(!ScratchExists("s.lng"), "a profile file after a halt");
    return 0;
  }
  static SampleProfile run;
  run = SampleProfile{};
  MakeDataSeries(fuzz::ScratchPath("s"), "txt", run);
  BuildClipFunction(run);
  BuildProfile(fuzz::ScratchPath("s"), run);

  if (ProfileOfSeries(series, profile) != 0) std::abort();
  CheckTables(profile, series, counts);

  // The profile file of the tables made in memory.
  WriteProfile(fuzz::ScratchPath("m"), profile);
  const std::string file = fuzz::ReadScratchFile("m.lng");
  FUZZ_CHECK(fuzz::ReadScratchFile("s.lng") == file, "the run's profile file differs from the one made in memory");
  FUZZ_CHECK(std::count(file.begin(), file.end(), '\n') == 1144, "the profile file has not 1144 lines");

  static LanguageProfile language;
  language = LanguageProfile{};
  FUZZ_CHECK(ParseProfile(file, language) == 0, "the profile file does not read back");
  for (int c = 0; c <= kLastCode; ++c) FUZZ_CHECK(language.LangClip[c] == profile.Clip[c], "clip read back");
  for (int s = 1; s <= SlotCount; ++s) {
    FUZZ_CHECK(std::fabs(language.LangHist1[s] - profile.Hist1[s]) <= 5.0001e-8L, "Hist1 read back");
    for (int t = 1; t <= SlotCount; ++t)
      FUZZ_CHECK(std::fabs(language.LangHist2[s][t] - profile.Hist2[s][t]) <= 5.0001e-8L, "Hist2 read back");
  }
  FUZZ_CHECK(std::fabs(language.LangRoot1 - profile.Root1) <= 5.0001e-6L, "Root1 read back");
  FUZZ_CHECK(std::fabs(language.LangRoot2 - profile.Root2) <= 5.0001e-6L, "Root2 read back");

  static SampleIndex index;
  IndexSample(profile, index);
  static LanguageIndex language_index;
  IndexLanguage(language, language_index);
  Scores scores;
  FUZZ_CHECK(Compare(index, language_index, scores) == 0, "comparing the sample with its own profile fails");
  for (long double v : {static_cast<long double>(scores.Correlation1), static_cast<long double>(scores.Correlation2),
                        static_cast<long double>(scores.Average)})
    FUZZ_CHECK(std::isfinite(v) && v >= 0, "a score that is negative or not finite");
  return 0;
}
