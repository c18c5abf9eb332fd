// The languages a text is scored against, found once and read once: the
// profiles of the list and the n-gram model beside it.
//
// Errors are values: each function that can fail returns an Outcome.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "identify/compare.h"
#include "ngram/model.h"
#include "profile/tables.h"

namespace mirovant::engine {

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
// $MIROVANT_LANGUAGES, else the folder a build tree names beside the
// program or the library (mirovant-languages), else the installed folder
// under the program's or the library's prefix, else under the configured
// prefix. Fails (kNoLanguages) when none holds a list.
Outcome FindLanguages(const std::string& option, std::string& folder);

// The entries of the folder's mirovant.lst in list order, with their codes
// (profiles not read); fails (kCannotRead) when the list cannot be read.
Outcome ReadList(const std::string& folder, std::vector<Language>& listed);

// Calls visit(line) for every line of a table (a list of codes, of
// neighbours) that is neither empty nor a "%" comment, without its line end
// (LF or CR LF).
template <class Visit>
void ForEachTableLine(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line[0] != '%') visit(line);
  }
}

// Whether item names the language: its name or its code in any ASCII
// letter case, or an ISO 639-1 code or BCP 47 tag of it (codes.h).
bool NamesLanguage(std::string_view name, std::string_view code, std::string_view item);

// Reads the folder's mirovant.lst and every profile it lists that exists,
// with up to jobs threads. Profile paths are taken relative to the folder.
// Fails when the list cannot be read, a profile cannot be read
// (kCannotRead) or is not a profile (kDamaged), or no profile is listed
// (kNoLanguageLeft).
// Only the languages named in only (all when it is empty) and not in
// ignore are kept; each item is a name or a code, compared without regard
// to ASCII letter case, and must name a listed language (else
// kUnknownLanguage).
Outcome LoadLanguages(const std::string& folder, int jobs, const std::vector<std::string>& only,
                      const std::vector<std::string>& ignore, LanguageSet& set);

// The n-gram model beside the list (kModelFile), and the languages of it
// that --only and --ignore leave to score.
inline constexpr char kModelFile[] = "ngram.model";
struct NgramSet {
  std::string path;
  ngram::Model model;
  std::vector<std::uint8_t> allowed;  // per model language: 1 to score it
  std::vector<std::int32_t> prior;    // per model language (ngram/prior.h); empty: uniform
};

// Whether the folder holds a model file, or anything in its place (a link
// that leads nowhere too).
bool HasModel(const std::string& folder);

// Opens the folder's model (checking it on up to jobs threads) and applies
// only and ignore as LoadLanguages
// does, matched against the model's names and codes. Fails when the model
// cannot be read or is damaged (Model::Open), an item names no language of
// it, or no language is left.
Outcome LoadModel(const std::string& folder, int jobs, const std::vector<std::string>& only,
                  const std::vector<std::string>& ignore, NgramSet& set);

// A file of the languages folder, read whole: only a regular file, so that
// a FIFO or a device in its place is refused at once instead of read for
// ever; 0, or the error number (EINVAL: not a regular file).
int ReadLanguageFile(const std::string& path, std::string& bytes, std::size_t limit);

// The code of the first language of that name, or "und".
const std::string& CodeOf(const LanguageSet& set, std::string_view name);

}  // namespace mirovant::engine
