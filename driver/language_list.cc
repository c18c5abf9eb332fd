// The walk over the language list: one entry a line, "Language name file".
#include "driver/driver.h"
#include "identify/identify.h"

namespace mirovant {

String255 ProfileFileName;

String255 NormalizeBlanks(std::string_view text) {
  String255 line(text);
  for (int i = 0; i < line.size(); ++i)
    if (line[i] == '\t') line[i] = ' ';
  for (int i = 0; i + 1 < line.size();) {
    if (line[i] == ' ' && line[i + 1] == ' ') {
      line.Erase(i);
    } else {
      ++i;
    }
  }
  if (!line.empty() && line[line.size() - 1] == ' ') line.Erase(line.size() - 1);
  if (!line.empty() && line[0] == ' ') line.Erase(0);
  return line;
}

void WalkLanguageList() {
  // AtEnd consumes the white characters before each line, so blank lines
  // and the blanks before an entry never reach ReadLine.
  while (!AtEnd(ListFile)) {
    String255 line = NormalizeBlanks(ReadLine(ListFile));
    if (line.empty() || line[0] == '%') continue;

    std::string_view entry = line.view();
    std::size_t blank = entry.rfind(' ');
    std::string_view file = blank == std::string_view::npos ? entry : entry.substr(blank + 1);
    LanguageName = blank == std::string_view::npos ? std::string_view{} : entry.substr(0, blank);

    NamePart name;
    ExtensionPart extension;
    SplitFileName(file, "lng", name, extension);
    ProfileFileName = FormedName(name, extension);

    if (FileExists(ProfileFileName)) {
      CompareWithProfile(ProfileFileName);
    } else {
      WriteText(StandardOutput, "The file ");
      WriteText(StandardOutput, ProfileFileName);
      WriteText(StandardOutput, " does not exist! Testing for ");
      WriteText(StandardOutput, LanguageName);
      WriteText(StandardOutput, " skipped.");
      EndLine(StandardOutput);
    }
  }
}

}  // namespace mirovant
