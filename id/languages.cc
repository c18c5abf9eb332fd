/*
 * Settles on the folder that holds the language list, then reads the list and the profiles it
 * names into a LanguageSet. FindLanguages only chooses the folder; LoadLanguages fills
 * set.languages in list order, has several threads build each entry's index, and last makes the
 * arrays that run beside it. Both return false with a message when they fail.
 */
#include "id/languages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "id/parallel.h"
#include "profile/profile.h"
#include "textio/system_error.h"
#include "textio/text_cursor.h"
#include "textio/whole_file.h"

namespace mirovant::id {

namespace {

// A profile file of the layout is about 32 KB; a list a few KB.
constexpr std::size_t kFileLimit = 64u << 20;

// Tells only that a regular file, or a link to one, is there; whether it can be read shows when it
// is loaded.
bool HasList(const std::string& folder) {
  struct stat status {};
  return ::stat((folder + "/mirovant.lst").c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The folder of the running program.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no ending NUL, so the text is built from the length it returns.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, static_cast<std::size_t>(n));
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string{} : text.substr(0, slash);
}

std::string SystemMessage(int error) { return std::strerror(error); }

}  // namespace

// A folder named by the option or the variable is final: without a list there the search fails and
// does not go on to the next place. An empty variable counts as unset.
bool FindLanguages(const std::string& option, std::string& folder, std::string& error) {
  if (!option.empty()) {
    folder = option;
    if (HasList(folder)) return true;
    error = folder + ": no mirovant.lst in this folder";
    return false;
  }
  if (const char* variable = std::getenv("MIROVANT_LANGUAGES"); variable != nullptr && *variable != '\0') {
    folder = variable;
    if (HasList(folder)) return true;
    error = folder + " (MIROVANT_LANGUAGES): no mirovant.lst in this folder";
    return false;
  }
  std::string program = ProgramFolder();
  if (!program.empty()) {
    // Installed: bin/ and share/mirovant/languages under one prefix.
    std::string installed = program + "/" MIROVANT_DATA_FROM_BINARY;
    if (HasList(installed)) {
      folder = installed;
      return true;
    }
    // Run from the build: the source tree's languages.
    char real_program[PATH_MAX];
    char real_build[PATH_MAX];
    // Both paths are resolved first, so that links do not make the same folder look different. A
    // program copied out of the build folder does not match.
    if (::realpath(program.c_str(), real_program) != nullptr && ::realpath(MIROVANT_BUILD_DIR, real_build) != nullptr &&
        std::strcmp(real_program, real_build) == 0 && HasList(MIROVANT_SOURCE_LANGUAGES)) {
      folder = MIROVANT_SOURCE_LANGUAGES;
      return true;
    }
  }
  error = "no languages found: give --languages DIR or set MIROVANT_LANGUAGES";
  return false;
}

// Adds to set without clearing it, so set must come in empty; after a failure it may be partly
// filled.
bool LoadLanguages(const std::string& folder, int jobs, LanguageSet& set, std::string& error) {
  set.folder = folder;
  const std::string list_path = folder + "/mirovant.lst";
  std::string list;
  if (int e = ReadWholeFile(list_path, list, kFileLimit); e != 0) {
    error = list_path + ": " + SystemMessage(e);
    return false;
  }

  // The entries in list order; a listed file that is missing is skipped,
  // as mirovant skips it.
  TextCursor cursor(list);
  set.languages.reserve(256);
  while (!cursor.AtEnd()) {
    ListEntry entry = ParseListLine(cursor.ReadLine());
    if (!entry.is_entry) continue;
    std::string file(entry.ProfileFileName.view());
    // An absolute name stands as it is; en.prof in the folder /l becomes /l/en.prof.
    std::string path = !file.empty() && file[0] == '/' ? file : folder + "/" + file;
    if (!FileExists(path)) {
      set.skipped.push_back(path + ": listed for '" + std::string(entry.LanguageName.view()) +
                            "' but missing; skipped");
      continue;
    }
    set.languages.push_back({std::string(entry.LanguageName.view()), path, {}});
  }
  if (set.languages.empty()) {
    error = list_path + ": no profile listed that exists";
    return false;
  }

  // One place for each language: the threads write without a lock, and the failure reported is the
  // first in list order, whichever thread ended first.
  std::vector<std::string> failures(set.languages.size());
  RunParallel(set.languages.size(), jobs, [&](std::size_t i, Workspace& work) {
    // The reference holds because set.languages does not grow while the threads run.
    Language& language = set.languages[i];
    work.buffer.clear();
    if (int e = ReadWholeFile(language.path, work.buffer, kFileLimit); e != 0) {
      failures[i] = language.path + ": " + SystemMessage(e);
    } else if (int code = ParseProfile(work.buffer, work.language); code != 0) {
      failures[i] = language.path + ": not a profile file (run-time error " + std::to_string(code) + ")";
    } else {
      IndexLanguage(work.language, language.index);
    }
  });
  // One profile that cannot be read or parsed fails the whole load, unlike a missing one.
  for (const std::string& failure : failures) {
    if (!failure.empty()) {
      error = failure;
      return false;
    }
  }
  // Pointers are taken only now that set.languages has its full size, as growing it could move the
  // entries. Place i in indexes and names is languages[i]; a copy of the set would still point
  // into the first one.
  for (const Language& language : set.languages) {
    set.indexes.push_back(&language.index);
    set.names.emplace_back(language.name);
  }
  return true;
}

}  // namespace mirovant::id
