// The names of mirovant's files: the list's lines and the file names they
// form.
//
// Errors: none; nothing here reads or writes a file, or ends a run.
#pragma once

#include <string_view>

#include "core/short_string.h"

namespace mirovant {

inline constexpr std::string_view kListName = "mirovant.lst";
inline constexpr std::string_view kCaptureName = "unknown.txt";

// Divides a path into a name part and an extension part at its last dot,
// unless that dot is the path's first character or a directory separator
// ('\' or '/') stands between the character before it and the path's
// second-last character. Without an extension the part is default_extension.
// The path is cut to 251 characters, the extensions to 3.
void SplitFileName(std::string_view path, std::string_view default_extension, NamePart& name,
                   ExtensionPart& extension);

// name + "." + extension.
String255 FormedName(const NamePart& name, const ExtensionPart& extension);

// Tabs become blanks, runs of blanks one blank, and one blank at each end
// goes.
String255 NormalizeBlanks(std::string_view text);

// One line of the language list, as read (at most 255 characters).
struct ListEntry {
  bool is_entry = false;      // false for an empty line or a comment
  String255 LanguageName;     // everything before the last blank
  String255 ProfileFileName;  // the formed name of the profile file
};
ListEntry ParseListLine(std::string_view line);

}  // namespace mirovant
