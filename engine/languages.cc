#include "engine/languages.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/names.h"
#include "core/system_error.h"
#include "core/text_cursor.h"
#include "core/whole_file.h"
#include "engine/codes.h"
#include "engine/workspace.h"
#include "profile/profile.h"

namespace mirovant::engine {

namespace {

// A profile file of the layout is about 32 KB; a list a few KB.
// mirovant reads a profile or a list of any size; a file of more than this
// is refused (File too large) rather than read into memory.
constexpr std::size_t kFileLimit = std::size_t{1} << 30;

bool HasList(const std::string& folder) {
  struct stat status {};
  return ::stat((folder + "/mirovant.lst").c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The folder of the running program.
std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, static_cast<std::size_t>(n));
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string{} : text.substr(0, slash);
}

// The folder of the shared library or module this code is in; the
// program's folder when it is linked into the program.
std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  char path[PATH_MAX];
  if (::realpath(info.dli_fname, path) == nullptr) return {};
  std::string text(path);
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string{} : text.substr(0, slash);
}

std::string SystemMessage(int error) { return std::strerror(error); }

// Whether a profile file ends before its 1144th line, where the root for
// n = 2 stands: the reader then takes the values it misses as 0, so the
// language can hardly win, and the user should hear of it.
bool EndsEarly(std::string_view bytes) {
  constexpr int kProfileLines = 1144;
  TextCursor cursor(bytes);
  for (int line = 1; line < kProfileLines; ++line) cursor.SkipLine();
  return cursor.AtEnd();
}

// A build tree's languages: the one line of the file mirovant-languages
// beside its programs and module (the build writes it; it is never
// installed), else empty.
std::string BuildTreeLanguages(const std::string& code_folder) {
  std::string text;
  if (ReadLanguageFile(code_folder + "/mirovant-languages", text, PATH_MAX) != 0) return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

const std::string kUndetermined = "und";

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// codes.tsv beside the list: "code<TAB>name" lines, "%" comments. A name
// keeps the first code given for it. The file is optional.
std::vector<std::pair<std::string, std::string>> ReadCodes(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> codes;  // name, code
  std::string text;
  if (ReadLanguageFile(folder + "/codes.tsv", text, kFileLimit) != 0) return codes;
  ForEachTableLine(text, [&](std::string_view line) {
    std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos && tab != 0)
      codes.emplace_back(std::string(line.substr(tab + 1)), std::string(line.substr(0, tab)));
  });
  return codes;
}

bool Matches(const Language& language, const std::string& item) {
  return NamesLanguage(language.name, language.code, item);
}

Outcome UnknownLanguage(const std::string& item) {
  return Outcome::Fail(Failure::kUnknownLanguage, "unknown language '" + item + "' (see --list-languages)");
}

}  // namespace

// mirovant refuses a FIFO or a device in a profile's place too.
int ReadLanguageFile(const std::string& path, std::string& bytes, std::size_t limit) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat status {};
  int error = ::fstat(fd, &status) != 0  ? errno
              : S_ISDIR(status.st_mode)  ? EISDIR
              : !S_ISREG(status.st_mode) ? EINVAL
                                         : 0;
  if (error == 0) error = ReadAllFrom(fd, bytes, limit);
  ::close(fd);
  return error;
}

bool NamesLanguage(std::string_view name, std::string_view code, std::string_view item) {
  return SameText(name, item) || (code != kUndetermined && (SameText(code, item) || CodeMatches(code, item)));
}

Outcome FindLanguages(const std::string& option, std::string& folder) {
  if (!option.empty()) {
    folder = option;
    if (HasList(folder)) return {};
    return Outcome::Fail(Failure::kNoLanguages, folder + ": no mirovant.lst in this folder");
  }
  if (const char* variable = std::getenv("MIROVANT_LANGUAGES"); variable != nullptr && *variable != '\0') {
    folder = variable;
    if (HasList(folder)) return {};
    return Outcome::Fail(Failure::kNoLanguages, folder + " (MIROVANT_LANGUAGES): no mirovant.lst in this folder");
  }
  // Run from a build tree: the languages it names beside the program or the
  // library. Installed: share/mirovant/languages under the prefix of the
  // program (bin/) or the library (lib/) that runs this; then under the
  // prefix the build was configured with (where a Python module, installed
  // under another prefix, finds it).
  for (const std::string& code_folder : {ProgramFolder(), LibraryFolder()}) {
    if (code_folder.empty()) continue;
    if (std::string built = BuildTreeLanguages(code_folder); !built.empty() && HasList(built)) {
      folder = built;
      return {};
    }
    for (const char* relative : {MIROVANT_DATA_FROM_BINARY, MIROVANT_DATA_FROM_LIBRARY}) {
      if (std::string installed = code_folder + "/" + relative; HasList(installed)) {
        folder = installed;
        return {};
      }
    }
  }
  if (HasList(MIROVANT_INSTALLED_LANGUAGES)) {
    folder = MIROVANT_INSTALLED_LANGUAGES;
    return {};
  }
  return Outcome::Fail(Failure::kNoLanguages, "no languages found: give --languages DIR or set MIROVANT_LANGUAGES");
}

const std::string& CodeOf(const LanguageSet& set, std::string_view name) {
  for (const Language& language : set.languages)
    if (language.name == name) return language.code;
  return kUndetermined;
}

Outcome ReadList(const std::string& folder, std::vector<Language>& listed) {
  const std::string list_path = folder + "/mirovant.lst";
  std::string list;
  if (int e = ReadLanguageFile(list_path, list, kFileLimit); e != 0)
    return Outcome::Fail(Failure::kCannotRead, list_path + ": " + SystemMessage(e));
  const auto codes = ReadCodes(folder);
  TextCursor cursor(list);
  while (!cursor.AtEnd()) {
    ListEntry entry = ParseListLine(cursor.ReadLine());
    if (!entry.is_entry) continue;
    std::string file(entry.ProfileFileName.view());
    std::string name(entry.LanguageName.view());
    std::string code = kUndetermined;
    for (const auto& [coded_name, coded] : codes) {
      if (coded_name == name) {
        code = coded;
        break;
      }
    }
    listed.push_back({name, code, !file.empty() && file[0] == '/' ? file : folder + "/" + file, {}});
  }
  return {};
}

// The name itself, not what it leads to: a dangling link or a loop in the
// model's place is a model that cannot be opened, and Open says why.
bool HasModel(const std::string& folder) {
  struct stat status {};
  return ::lstat((folder + "/" + kModelFile).c_str(), &status) == 0;
}

Outcome LoadModel(const std::string& folder, int jobs, const std::vector<std::string>& only,
                  const std::vector<std::string>& ignore, NgramSet& set) {
  set.path = folder + "/" + kModelFile;
  if (Outcome opened = set.model.Open(set.path, jobs); !opened.ok()) return opened;
  const std::size_t count = set.model.language_count();
  auto matches = [&](std::size_t i, const std::string& item) {
    ngram::ModelLanguage language = set.model.language(i);
    return NamesLanguage(language.name, language.code, item);
  };
  for (const std::vector<std::string>* items : {&only, &ignore}) {
    for (const std::string& item : *items) {
      bool found = false;
      for (std::size_t i = 0; i < count; ++i) found = found || matches(i, item);
      if (!found) return UnknownLanguage(item);
    }
  }
  set.allowed.assign(count, 0);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    bool wanted = only.empty();
    for (const std::string& item : only) wanted = wanted || matches(i, item);
    for (const std::string& item : ignore) wanted = wanted && !matches(i, item);
    set.allowed[i] = wanted ? 1 : 0;
    any = any || wanted;
  }
  if (!any) return Outcome::Fail(Failure::kNoLanguageLeft, set.path + ": no language left to score");
  return {};
}

Outcome LoadLanguages(const std::string& folder, int jobs, const std::vector<std::string>& only,
                      const std::vector<std::string>& ignore, LanguageSet& set) {
  set.folder = folder;
  const std::string list_path = folder + "/mirovant.lst";
  std::vector<Language> listed;
  if (Outcome read = ReadList(folder, listed); !read.ok()) return read;

  // The selection; every item must name a listed language.
  for (const std::vector<std::string>* items : {&only, &ignore}) {
    for (const std::string& item : *items) {
      bool found = false;
      for (const Language& language : listed) found = found || Matches(language, item);
      if (!found) return UnknownLanguage(item);
    }
  }
  set.languages.reserve(listed.size());
  for (Language& language : listed) {
    bool wanted = only.empty();
    for (const std::string& item : only) wanted = wanted || Matches(language, item);
    for (const std::string& item : ignore) wanted = wanted && !Matches(language, item);
    if (!wanted) continue;
    // A listed file that is missing is skipped, as mirovant skips it.
    if (!FileExists(language.path)) {
      set.warnings.push_back(language.path + ": listed for '" + language.name + "' but missing; skipped");
      continue;
    }
    set.languages.push_back(std::move(language));
  }
  if (set.languages.empty()) {
    return Outcome::Fail(Failure::kNoLanguageLeft,
                         list_path + (only.empty() && ignore.empty() ? ": no profile listed that exists"
                                                                     : ": no language left to score"));
  }

  std::vector<Outcome> failures(set.languages.size());
  std::vector<std::string> cut(set.languages.size());
  RunParallel(set.languages.size(), jobs, [&](std::size_t i, Workspace& work) {
    Language& language = set.languages[i];
    work.buffer.clear();
    if (int e = ReadLanguageFile(language.path, work.buffer, kFileLimit); e != 0) {
      failures[i] =
          Outcome::Fail(Failure::kCannotRead,
                        language.path + ": " + (e == EINVAL ? std::string("not a regular file") : SystemMessage(e)));
    } else if (int code = ParseProfile(work.buffer, work.language); code != 0) {
      failures[i] = Outcome::Fail(Failure::kDamaged,
                                  language.path + ": not a profile file (run-time error " + std::to_string(code) + ")");
    } else {
      if (EndsEarly(work.buffer))
        cut[i] = language.path + ": ends before the last line of a profile; its missing values read as 0";
      IndexLanguage(work.language, language.index);
    }
  });
  for (std::string& message : cut)
    if (!message.empty()) set.warnings.push_back(std::move(message));
  for (Outcome& failure : failures)
    if (!failure.ok()) return std::move(failure);
  for (const Language& language : set.languages) {
    set.indexes.push_back(&language.index);
    set.names.emplace_back(language.name);
  }
  return {};
}

}  // namespace mirovant::engine
