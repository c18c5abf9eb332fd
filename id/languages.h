// The languages mirovant-id scores against: found once, read once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "identify/identify.h"
#include "profile/tables.h"

namespace mirovant::id {

struct Language {
  std::string name;  // as the list gives it; may be empty
  std::string code;  // from codes.tsv beside the list; "und" without one
  std::string path;  // the profile file
  LanguageIndex index;  // the profile, as the comparison takes it
};

struct LanguageSet {
  std::string folder;
  std::vector<Language> languages;  // in list order, missing files left out
  // The same languages as the comparison takes them.
  std::vector<const LanguageIndex*> indexes;
  std::vector<String255> names;
  // A message for each listed file that is missing (left out) or ends
  // before its last line (read as mirovant reads it, the rest as 0).
  std::vector<std::string> warnings;
};

// The folder of the languages: the option when given, else
// $MIROVANT_LANGUAGES, else the installed folder beside the program, else
// the source tree's languages/ when the program runs from its build folder.
// False, with a message, when none holds a list.
bool FindLanguages(const std::string& option, std::string& folder, std::string& error);

// Reads the folder's mirovant.lst and every profile it lists that exists,
// with up to jobs threads. Profile paths are taken relative to the folder.
// False, with a message, when the list cannot be read, a profile cannot be
// read or is not a profile, or no profile is listed.
// Only the languages named in only (all when it is empty) and not in
// ignore are kept; each item is a name or a code, compared without regard
// to ASCII letter case, and must name a listed language.
bool LoadLanguages(const std::string& folder, int jobs, const std::vector<std::string>& only,
                   const std::vector<std::string>& ignore, LanguageSet& set, std::string& error);

// The code of the first language of that name, or "und".
const std::string& CodeOf(const LanguageSet& set, std::string_view name);

}  // namespace mirovant::id
