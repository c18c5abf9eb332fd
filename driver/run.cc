// The course of a run: announcement, argument, sample, profile, walk, report.
#include "driver/driver.h"
#include "driver/profile_file.h"
#include "profile/profile.h"

namespace mirovant {

namespace {

void Print(std::string_view text, Where where = Where::current()) {
  WriteText(StandardOutput, text, where);
  EndLine(StandardOutput, where);
}

bool IsReserved(std::string_view extension) {
  auto same = [&](std::string_view reserved) {
    if (extension.size() != reserved.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
      if ((extension[i] | 0x20) != reserved[i]) return false;
    return true;
  };
  return same("dat") || same("lng");
}

void PrintBest(std::string_view label, Real value, const String255& language, Where where = Where::current()) {
  WriteText(StandardOutput, label, where);
  WriteReal(StandardOutput, value, 7, 5, where);
  WriteText(StandardOutput, " identified as ", where);
  WriteText(StandardOutput, language, where);
  EndLine(StandardOutput, where);
}

// The sample named on the command line; stops when it is missing or its
// extension is one the run writes.
void TakeSampleFile(const char* argument, NamePart& SampleName, ExtensionPart& SampleExt) {
  SplitFileName(String255(argument), "txt", SampleName, SampleExt);
  String255 sample = FormedName(SampleName, SampleExt);
  if (!FileExists(sample)) {
    WriteText(StandardOutput, "The file ");
    WriteText(StandardOutput, sample);
    WriteText(StandardOutput, " does not exist! Program halted.");
    EndLine(StandardOutput);
    EndRun(0);
  }
  if (IsReserved(SampleExt)) {
    Print("Extensions DAT and LNG are reserved for the output! Halting.");
    EndRun(0);
  }
}

// The sample typed on the console, up to the first empty line, saved as
// unknown.txt; the empty line is saved too.
void TakeConsoleSample(NamePart& SampleName, ExtensionPart& SampleExt) {
  SampleName = "unknown";
  SampleExt = "txt";
  TextStream capture;
  CreateForWritingInPlace(capture, kCaptureName);
  Print("Enter the language sample to be identified (blank line to quit):");
  String255 line;
  do {
    line = ReadLine(StandardInput);
    WriteText(capture, line);
    EndLine(capture);
  } while (!line.empty());
  Close(capture);
}

}  // namespace

void RunMirovant(int argc, char** argv) {
  EndLine(StandardOutput);
  Print("Mirovant syntax: mirovant.exe [input_file] [>output_file]");
  if (argc > 2) EndRun(0);
  Print("Running Mirovant ...");
  EndLine(StandardOutput);

  // The run's state: the list, the sample's names and profile, the best
  // results. The profile is large, so it is kept off the stack.
  static TextStream ListFile;
  static SampleProfile profile;
  static SampleIndex index;
  NamePart SampleName;
  ExtensionPart SampleExt;
  BestResults best;

  if (!FileExists(kListName)) CreateIfMissing(kListName);
  OpenForReading(ListFile, kListName);

  if (argc == 2) {
    TakeSampleFile(argv[1], SampleName, SampleExt);
  } else {
    TakeConsoleSample(SampleName, SampleExt);
  }

  // The profile is made from the series this run holds, not from the
  // series file, which a run at once on a sample of the same name may
  // replace. The series file takes its name only once the profile file has
  // taken its own, so that a failure before leaves both as they were.
  std::span<const std::uint8_t> series = MakeHeldDataSeries(SampleName, SampleExt, profile);
  if (int code = ProfileOfSeries(series, profile); code != 0) RunError(code);
  WriteProfile(SampleName, profile);
  PutDataSeriesInPlace();
  IndexSample(profile, index);

  best.Reset();
  WalkLanguageList(ListFile, index, best);
  Close(ListFile);

  EndLine(StandardOutput);
  if (best.TestedCount == 0) {
    Print("There are no valid data in MIROVANT.LST! Add, update or uncomment some lines.");
  } else {
    WriteText(StandardOutput, "Best solution (");
    WriteInteger(StandardOutput, static_cast<std::int32_t>(best.TestedCount), 0);
    WriteText(StandardOutput, " tested):");
    EndLine(StandardOutput);
    PrintBest(" correlation [n = 1] = ", best.BestCorrelation1, best.BestLanguage1);
    PrintBest(" correlation [n = 2] = ", best.BestCorrelation2, best.BestLanguage2);
    PrintBest(" geometrical average = ", best.BestAverage, best.BestLanguage3);
  }
  EndLine(StandardOutput);
  EndRun(0);
}

}  // namespace mirovant
