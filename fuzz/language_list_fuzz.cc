// The language-list walk on any list. In memory: each line through the
// blank normalisation and the name splitting, whose results must keep their
// capacities and forms. Through files: the real walk over the
// list file, whose console output must be what the entries read in memory
// predict: a skip message for each missing profile file and the four-line
// block for the one profile file that exists. A list whose walk would read
// another existing file (a folder, a device, the list itself) is checked
// in memory only.
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/text_cursor.h"
#include "driver/driver.h"
#include "driver/profile_file.h"
#include "fuzz/fuzz_support.h"
#include "identify/compare.h"
#include "profile/profile.h"

using namespace mirovant;

namespace {

// The sample "a", its index, and the profile file a.lng the walk can find.
struct Setup {
  SampleProfile sample;
  SampleIndex index;
  std::string block_values;  // the three measure lines of a.lng against "a"
};

std::string Field(long double value) {
  char text[kRealTextCapacity];
  int n = FormatReal(value, 5, text);
  std::string s(text, static_cast<std::size_t>(n));
  return s.size() < 7 ? std::string(7 - s.size(), ' ') + s : s;
}

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* s = new Setup;
    DataSeries maker(s->sample);
    const std::vector<std::uint8_t> series{97, 32};
    for (std::uint8_t point : series) maker.Count(point);
    if (ProfileOfSeries(series, s->sample) != 0) std::abort();
    IndexSample(s->sample, s->index);
    WriteProfile(fuzz::ScratchPath("a"), s->sample);
    LanguageProfile language;
    const std::string bytes = fuzz::ReadScratchFile("a.lng");
    if (ParseProfile(bytes, language) != 0) fuzz::Fail(__FILE__, __LINE__, "a.lng does not read");
    LanguageIndex language_index;
    IndexLanguage(language, language_index);
    Scores scores;
    if (Compare(s->index, language_index, scores) != 0) fuzz::Fail(__FILE__, __LINE__, "a.lng does not compare");
    s->block_values = " correlation [n = 1] = " + Field(scores.Correlation1) + "\r\n" +
                      " correlation [n = 2] = " + Field(scores.Correlation2) + "\r\n" +
                      " geometrical average = " + Field(scores.Average) + "\r\n";
    return s;
  }();
  return *setup;
}

bool ExistsInScratch(std::string_view name) {
  std::string path(name);
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

void CheckEntry(std::string_view line, const ListEntry& entry) {
  String255 normal = NormalizeBlanks(line);
  std::string_view n = normal.view();
  FUZZ_CHECK(n.find('\t') == std::string_view::npos, "a tab after normalising");
  FUZZ_CHECK(n.find("  ") == std::string_view::npos, "two blanks after normalising");
  FUZZ_CHECK(n.empty() || (n.front() != ' ' && n.back() != ' '), "a blank at an end after normalising");
  FUZZ_CHECK(NormalizeBlanks(n).view() == n, "normalising twice changes the text");
  FUZZ_CHECK(entry.is_entry == (!n.empty() && n[0] != '%'), "entry or not");
  if (!entry.is_entry) return;
  std::size_t blank = n.rfind(' ');
  std::string_view file = blank == std::string_view::npos ? n : n.substr(blank + 1);
  FUZZ_CHECK(entry.LanguageName.view() == (blank == std::string_view::npos ? std::string_view{} : n.substr(0, blank)),
             "the language name");
  NamePart name;
  ExtensionPart extension;
  SplitFileName(file, "lng", name, extension);
  FUZZ_CHECK(name.size() <= 251 && extension.size() <= 3, "the capacities of the name parts");
  FUZZ_CHECK(FormedName(name, extension).view() == std::string(name.view()) + "." + std::string(extension.view()),
             "the formed name");
  FUZZ_CHECK(entry.ProfileFileName.view() == FormedName(name, extension).view(), "the profile file name");
  FUZZ_CHECK(file.size() > 251 || file.starts_with(name.view()), "the name part is not the start of the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup& setup = TheSetup();
  std::string_view list(reinterpret_cast<const char*>(data), size);

  // The walk in memory, and the output it predicts. A listed name that
  // exists but is not a.lng (a folder, a device, the list itself) is read
  // by the walk as a profile; such a list is only checked in memory.
  TextCursor cursor(list);
  std::string expected;
  bool predictable = true;
  while (!cursor.AtEnd()) {
    String255 line = cursor.ReadLine();
    ListEntry entry = ParseListLine(line);
    CheckEntry(line, entry);
    if (!entry.is_entry) continue;
    std::string_view file = entry.ProfileFileName.view();
    if (file == "a.lng") {
      expected += std::string(entry.LanguageName.view()) + ":\r\n" + setup.block_values;
    } else if (file.find('/') != std::string_view::npos || file.find('\0') != std::string_view::npos ||
               ExistsInScratch(fuzz::ScratchDir() + "/" + std::string(file))) {
      predictable = false;
    } else {
      expected += "The file " + std::string(file) + " does not exist! Testing for " +
                  std::string(entry.LanguageName.view()) + " skipped.\r\n";
    }
  }
  FUZZ_CHECK(cursor.error() == 0, "reading lines fails");
  if (!predictable) return 0;

  // The real walk, here: with the scratch directory current (the list names
  // its files relative to it) and the console going to a file there.
  fuzz::WriteScratchFile("list.lst", list);
  const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(home >= 0 && ::chdir(fuzz::ScratchDir().c_str()) == 0, "cannot enter the scratch directory");
  const TextStream console = StandardOutput;
  CreateForWriting(StandardOutput, "walk.out");
  static TextStream stream;
  OpenForReading(stream, "list.lst");
  BestResults best;
  best.Reset();
  WalkLanguageList(stream, setup.index, best);
  Close(stream);
  Close(StandardOutput);
  StandardOutput = console;
  FUZZ_CHECK(::fchdir(home) == 0, "cannot go back");
  ::close(home);
  const std::string printed = fuzz::ReadScratchFile("walk.out");
  FUZZ_CHECK(printed == expected, "the walk printed\n" + printed + "\nwhere the entries predict\n" + expected);
  return 0;
}
