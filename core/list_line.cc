// A line of the language list: "Language name file".
#include "core/names.h"

namespace mirovant {

String255 NormalizeBlanks(std::string_view text) {
  String255 line(text);
  for (int i = 0; i < line.size(); ++i)
    if (line[i] == '\t') line[i] = ' ';
  // i stays put after an erase, so a run of three blanks shrinks to one.
  for (int i = 0; i + 1 < line.size();) {
    if (line[i] == ' ' && line[i + 1] == ' ') {
      line.Erase(i);
    } else {
      ++i;
    }
  }
  if (!line.empty() && line[line.size() - 1] == ' ') line.Erase(line.size() - 1);
  // Tested for empty again, since a lone blank went with the step before.
  if (!line.empty() && line[0] == ' ') line.Erase(0);
  return line;
}

ListEntry ParseListLine(std::string_view text) {
  ListEntry result;
  String255 line = NormalizeBlanks(text);
  // A leading blank is gone by now, so an indented % also marks a comment.
  if (line.empty() || line[0] == '%') return result;

  std::string_view entry = line.view();
  // "Old English oldeng" gives the name "Old English" and the file oldeng.lng; a line without a
  // blank is all file, with an empty name.
  std::size_t blank = entry.rfind(' ');
  std::string_view file = blank == std::string_view::npos ? entry : entry.substr(blank + 1);
  result.LanguageName = blank == std::string_view::npos ? std::string_view{} : entry.substr(0, blank);

  NamePart name;
  ExtensionPart extension;
  SplitFileName(file, "lng", name, extension);
  result.ProfileFileName = FormedName(name, extension);
  result.is_entry = true;
  return result;
}

}  // namespace mirovant
