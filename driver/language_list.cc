// The walk over the language list: one entry a line, "Language name file".
#include "driver/driver.h"
#include "driver/profile_file.h"
#include "profile/profile.h"

namespace mirovant {

namespace {

void PrintMeasure(std::string_view label, Real value, Where where = Where::current()) {
  WriteText(StandardOutput, label, where);
  WriteReal(StandardOutput, value, 7, 5, where);
  EndLine(StandardOutput, where);
}

// Reads the profile file, prints the language's four-line block, updates
// the best results and counts the comparison.
void CompareWithProfile(const ListEntry& entry, const SampleIndex& sample, BestResults& best) {
  // ReadProfile fills every cell of the tables, so one set serves every
  // comparison in turn, without being cleared for each.
  static LanguageProfile language;
  ReadProfile(entry.ProfileFileName, language);
  Scores scores;
  if (int code = Compare(sample, language, scores); code != 0) RunError(code);

  WriteText(StandardOutput, entry.LanguageName);
  WriteCharacter(StandardOutput, ':', 0);
  EndLine(StandardOutput);
  PrintMeasure(" correlation [n = 1] = ", scores.Correlation1);
  PrintMeasure(" correlation [n = 2] = ", scores.Correlation2);
  PrintMeasure(" geometrical average = ", scores.Average);
  best.Update(entry.LanguageName, scores);
}

}  // namespace

void WalkLanguageList(TextStream& list, const SampleIndex& sample, BestResults& best) {
  // AtEnd consumes the white characters before each line, so blank lines
  // and the blanks before an entry never reach ReadLine.
  while (!AtEnd(list)) {
    ListEntry entry = ParseListLine(ReadLine(list));
    if (!entry.is_entry) continue;
    if (FileExists(entry.ProfileFileName)) {
      CompareWithProfile(entry, sample, best);
    } else {
      WriteText(StandardOutput, "The file ");
      WriteText(StandardOutput, entry.ProfileFileName);
      WriteText(StandardOutput, " does not exist! Testing for ");
      WriteText(StandardOutput, entry.LanguageName);
      WriteText(StandardOutput, " skipped.");
      EndLine(StandardOutput);
    }
  }
}

}  // namespace mirovant
