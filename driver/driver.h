// The program driver: the run from start to end, the language list and the
// file names of the sample and the profiles.
#pragma once

#include <string_view>

#include "textio/textio.h"

namespace mirovant {

inline constexpr std::string_view kListName = "mirovant.lst";
inline constexpr std::string_view kCaptureName = "unknown.txt";

extern TextStream ListFile;
extern NamePart SampleName;
extern ExtensionPart SampleExt;
extern String255 ProfileFileName;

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

// Compares the sample with every listed profile file that exists, in the
// order of the list, and reports each one that does not.
void WalkLanguageList();

// The whole run; ends with EndRun or RunError.
[[noreturn]] void RunMirovant(int argc, char** argv);

}  // namespace mirovant
