// mirovant-model: builds the n-gram model of mirovant-id from a folder of
// training texts, one per language, named after the languages of a list.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/outcome.h"
#include "core/processors.h"
#include "core/real.h"
#include "core/whole_file.h"
#include "engine/encoding.h"
#include "engine/languages.h"
#include "id/runner.h"
#include "ngram/build.h"

namespace mirovant::id {

// Beside the threads of its own, the program takes from the library's
// inside only what building a model needs and the interface does not
// give: the list as it names the languages, and the n-grams' counting,
// weighing and file.
using engine::EncodingBuffers;
using engine::ForEachTableLine;
using engine::Language;
using engine::NamesLanguage;
using engine::PrepareText;
using engine::ReadList;

namespace {

// The limit is 2^32 bytes, 4 GiB. It bounds each training text and the neighbours file alike.
constexpr std::size_t kTextLimit = std::size_t{1} << 32;

const char kHelp[] = R"(Usage: mirovant-model [OPTION]... TEXTS
Build the n-gram model that mirovant-id identifies by from a folder of
training texts: TEXTS/X.txt for each language, X being its name, its code or
the name of its profile (without .lng) in the list, in any letter case; in
UTF-8, or UTF-16 or UTF-32 with a byte-order mark.
The model holds the listed languages in list order.

  --languages DIR  the folder of mirovant.lst and codes.tsv that names the
                   languages (default: TEXTS)
  --out FILE       the model to write (default: DIR/ngram.model); it is
                   replaced only once the new one is complete (a link's
                   target, the link kept); a FIFO or a device is written
                   through
  --base MODEL     also the languages of this model that TEXTS has no text
                   for (a language's weights depend on its own text only)
  --neighbours FILE  groups of close neighbours, one a line, their names
                   separated by tabs ("%" starts a comment): each member
                   weighs every feature any of them keeps, and the next
                   most frequent words of any of them that it uses
  --kept N         features (n-grams and words) kept per language
                   (default 12000)
  -j, --jobs N     threads (default: one per processor)
  -h, --help       print this help
)";

void Say(const std::string& message) { WriteAll(STDERR_FILENO, "mirovant-model: " + message + "\n"); }

Outcome SystemFailure(const std::string& path, int error) {
  return Outcome::Fail(Failure::kCannotRead, path + ": " + std::strerror(error));
}

struct ModelOptions {
  std::string folder;      // --languages: the list and codes; default: texts
  std::string out;         // --out; default: folder/ngram.model
  std::string base;        // --base: a model whose languages are taken over
  std::string texts;       // the folder of training texts
  std::string neighbours;  // --neighbours: the groups file
  long kept = ngram::kDefaultKept;
  long jobs = ProcessorCount();
};

// The whole text has to be one number within low..high: "12x", "" and "+5" are refused. The number
// is stored before the range is checked, so value is meaningful only when this returns true.
bool ParseCount(const std::string& text, long low, long high, long& value) {
  auto [end, e] = std::from_chars(text.data(), text.data() + text.size(), value);
  return e == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// The command line; the exit status when the run ends here (help, bad
// usage, said on standard error), else nothing.
std::optional<int> ParseModelOptions(const std::vector<std::string>& args, ModelOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        Say("option " + arg + " needs a value");
        return false;
      }
      into = args[++i];
      return true;
    };
    auto count = [&](long low, long high, const char* what, long& into) {
      std::string number;
      if (!value(number)) return false;
      if (ParseCount(number, low, high, into)) return true;
      Say(std::string("invalid number of ") + what + " '" + number + "'");
      return false;
    };
    if (arg == "-h" || arg == "--help") {
      return WriteAll(STDOUT_FILENO, kHelp) == 0 ? 0 : 1;
    } else if (arg == "--languages" || arg == "--out" || arg == "--neighbours" || arg == "--base") {
      std::string& into = arg == "--languages" ? o.folder
                          : arg == "--out"     ? o.out
                          : arg == "--base"    ? o.base
                                               : o.neighbours;
      if (!value(into)) return 2;
    } else if (arg == "--kept") {
      if (!count(1, 10'000'000, "n-grams", o.kept)) return 2;
    } else if (arg == "-j" || arg == "--jobs") {
      if (!count(1, 1024, "threads", o.jobs)) return 2;
    } else if (!arg.empty() && arg[0] == '-') {
      Say("unknown option " + arg + "\nTry 'mirovant-model --help' for more information.");
      return 2;
    } else if (o.texts.empty()) {
      o.texts = arg;
    } else {
      Say("one folder of texts only");
      return 2;
    }
  }
  if (o.texts.empty()) {
    Say("no folder of texts given\nTry 'mirovant-model --help' for more information.");
    return 2;
  }
  if (o.folder.empty()) o.folder = o.texts;
  if (o.out.empty()) o.out = o.folder + "/ngram.model";
  return std::nullopt;
}

// The .txt files of a folder, by name.
Outcome TextFiles(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return SystemFailure(folder, errno);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return {};
}

// The last part of a path without its ".lng": "a/b/french.lng" gives "french". Another ending is
// kept, and so is a file named only ".lng".
std::string Stem(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".lng") == 0) file.resize(file.size() - 4);
  return file;
}

// Where each listed language's table comes from: its text, else its table
// in the base model.
struct Source {
  std::string text;    // the file, or empty
  int from_base = -1;  // the table of the base model
  bool any() const { return !text.empty() || from_base >= 0; }
};

// Each listed language's source; a language without one, and a text that
// names no listed language, are left out with a message. Two texts that
// name one language are refused: which one was meant cannot be told.
Outcome MatchTexts(const std::vector<Language>& listed, const std::string& texts,
                   const std::vector<std::string>& files, const std::vector<ngram::LanguageTable>& base_tables,
                   std::vector<Source>& sources) {
  sources.assign(listed.size(), {});
  std::vector<bool> file_used(files.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::size_t named = files.size();
    for (std::size_t f = 0; f < files.size(); ++f) {
      std::string x = files[f].substr(0, files[f].size() - 4);
      if (!NamesLanguage(listed[i].name, listed[i].code, x) && !NamesLanguage(Stem(listed[i].path), "und", x)) continue;
      if (named < files.size())
        return Outcome::Fail(Failure::kDamaged, texts + "/" + files[named] + " and " + texts + "/" + files[f] +
                                                    " both name '" + listed[i].name + "'; give one text a language");
      named = f;
      sources[i].text = texts + "/" + files[f];
      file_used[f] = true;
    }
    for (std::size_t b = 0; b < base_tables.size() && !sources[i].any(); ++b)
      if (base_tables[b].name == listed[i].name) sources[i].from_base = static_cast<int>(b);
    if (!sources[i].any()) Say("no training text for '" + listed[i].name + "'; left out of the model");
  }
  for (std::size_t f = 0; f < files.size(); ++f)
    if (!file_used[f]) Say(texts + "/" + files[f] + ": names no listed language; left out");
  return {};
}

// The groups of a neighbours file: group_of[i] is the group of listed[i], or
// -1. A name that is not listed is skipped with a message.
Outcome ReadGroups(const std::string& path, const std::vector<Language>& listed, std::vector<int>& group_of) {
  std::string text;
  if (int e = ReadWholeFile(path, text, kTextLimit); e != 0) return SystemFailure(path, e);
  int group = 0;
  Outcome twice;
  ForEachTableLine(text, [&](std::string_view line) {
    for (std::size_t start = 0; start <= line.size();) {
      std::size_t tab = line.find('\t', start);
      std::string_view name = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
      bool found = false;
      for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].name != name) continue;
        if (group_of[i] >= 0 && group_of[i] != group && twice.ok())
          twice = Outcome::Fail(Failure::kDamaged, path + ": " + std::string(name) + " is in two groups");
        group_of[i] = group;
        found = true;
      }
      if (!found && !name.empty()) Say(path + ": '" + std::string(name) + "' is not listed; skipped");
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    ++group;
  });
  return twice;
}

// The work in units: a group of close neighbours with texts is weighed
// together, every other language with a text alone.
std::vector<std::vector<std::size_t>> Units(const std::vector<Source>& sources, const std::vector<int>& group_of) {
  std::vector<std::vector<std::size_t>> units;
  std::vector<int> unit_of_group;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].text.empty()) continue;
    int g = group_of[i];
    if (g < 0) {
      units.push_back({i});
      continue;
    }
    const auto group = static_cast<std::size_t>(g);
    if (group >= unit_of_group.size()) unit_of_group.resize(group + 1, -1);
    if (unit_of_group[group] < 0) {
      unit_of_group[group] = static_cast<int>(units.size());
      units.emplace_back();
    }
    units[static_cast<std::size_t>(unit_of_group[group])].push_back(i);
  }
  return units;
}

// The tables of the languages with texts, a unit at a time on the threads;
// failures[i] says why listed[i]'s text could not be counted.
void CountUnits(const std::vector<std::vector<std::size_t>>& units, const std::vector<Source>& sources,
                const ModelOptions& o, std::vector<ngram::LanguageTable>& tables, std::vector<Outcome>& failures) {
  ForEachOnThreads(units.size(), static_cast<int>(o.jobs), [&](std::size_t u, std::string& buffer) {
    WorkingPrecisionScope precision;
    EncodingBuffers encoding;
    const std::vector<std::size_t>& members = units[u];
    std::vector<ngram::LanguageCounts> counts(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      const std::string& file = sources[members[m]].text;
      buffer.clear();
      if (int e = ReadWholeFile(file, buffer, kTextLimit); e != 0) {
        failures[members[m]] = SystemFailure(file, e);
        return;
      }
      // A text in UTF-16 or UTF-32 with a byte-order mark is counted as the
      // same text in UTF-8.
      std::string_view text = PrepareText(buffer, false, encoding);
      if (Outcome counted = ngram::CountLanguage(text, static_cast<std::uint32_t>(o.kept), counts[m]);
          !counted.ok()) {
        failures[members[m]] = std::move(counted).After(file + ": ");
        return;
      }
    }
    std::vector<const ngram::LanguageCounts*> group;
    if (members.size() > 1)
      for (const ngram::LanguageCounts& c : counts) group.push_back(&c);
    for (std::size_t m = 0; m < members.size(); ++m) tables[members[m]] = ngram::WeightLanguage(counts[m], group);
  });
}

// The model's languages in list order, each named as the list names it.
Outcome Assemble(const std::vector<Language>& listed, const std::vector<Source>& sources,
                 std::vector<ngram::LanguageTable>& tables, std::vector<ngram::LanguageTable>& base_tables,
                 std::vector<ngram::LanguageTable>& model) {
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!sources[i].any()) continue;
    ngram::LanguageTable table = sources[i].text.empty()
                                     ? std::move(base_tables[static_cast<std::size_t>(sources[i].from_base)])
                                     : std::move(tables[i]);
    table.name = listed[i].name;
    table.code = listed[i].code;
    model.push_back(std::move(table));
  }
  if (model.empty()) return Outcome::Fail(Failure::kNoLanguageLeft, "no language to build a model of");
  if (model.size() > ngram::kMaxLanguages)
    return Outcome::Fail(Failure::kDamaged, "more than " + std::to_string(ngram::kMaxLanguages) + " languages");
  return {};
}

// ---- The model file ----
//
// A model that replaces a file is written under a name of its own beside it,
// then renamed over it: the file is the old model or the whole new one,
// never a part. The temporary file is removed when the write fails, and by
// the handler when SIGINT, SIGTERM or SIGHUP ends the run on the way.

// The temporary file being written, for the handler: set only while the
// signals are blocked.
char UnfinishedModel[PATH_MAX];
volatile std::sig_atomic_t HaveUnfinishedModel = 0;

extern "C" void OnEndingSignal(int signal) {
  if (HaveUnfinishedModel != 0) ::unlink(UnfinishedModel);
  // The run ends as the signal would have ended it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler for the signals that end a run (those not ignored by whoever
// started it, as nohup does); a file grown past the size limit fails its
// write, said as any failed write, instead of ending the run unannounced.
void HandleEndingSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

// The ending signals held back for the scope, so that the handler never
// sees a temporary file half recorded, or one already renamed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A random part for a temporary name: two runs into one folder never meet,
// not even with one process id (in two PID namespaces).
std::string RandomPart() {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    random = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(now.tv_sec);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random));
  return text;
}

// Creates the temporary file for target beside it (O_EXCL: nothing planted
// there is written through) and records it for the handler; the handle, or
// -1 with the error number in error.
int CreateTemporary(const std::string& target, std::string& temporary, int& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + RandomPart();
    if (temporary.size() >= PATH_MAX) {
      error = ENAMETOOLONG;
      return -1;
    }
    EndingSignalsHeld held;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::memcpy(UnfinishedModel, temporary.c_str(), temporary.size() + 1);
      HaveUnfinishedModel = 1;
      return fd;
    }
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

// Removes the temporary file, or renames it to target when keep is set;
// 0, or the error number of the rename.
int FinishTemporary(const std::string& temporary, const std::string& target, bool keep) {
  EndingSignalsHeld held;
  int e = 0;
  if (keep && ::rename(temporary.c_str(), target.c_str()) != 0) e = errno;
  if (!keep || e != 0) ::unlink(temporary.c_str());
  HaveUnfinishedModel = 0;
  return e;
}

// The model in place of the regular file target, or where none is.
Outcome ReplaceFile(const std::string& target, std::string_view bytes) {
  std::string temporary;
  int e = 0;
  int fd = CreateTemporary(target, temporary, e);
  if (fd < 0) return SystemFailure(temporary, e);
  e = WriteAll(fd, bytes);
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) {
    FinishTemporary(temporary, target, false);
    return SystemFailure(temporary, e);
  }
  if (int renamed = FinishTemporary(temporary, target, true); renamed != 0) return SystemFailure(target, renamed);
  return {};
}

// The model written through a FIFO or a character device (a terminal,
// /dev/stdout's pipe, /dev/null), which stays as it is.
Outcome WriteThrough(const std::string& target, std::string_view bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return SystemFailure(target, errno);
  struct stat status {};
  int e = ::fstat(fd, &status) != 0 ? errno : 0;
  if (e == 0 && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) e = EEXIST;  // changed since it was looked at
  if (e == 0) e = WriteAll(fd, bytes);
  if (::close(fd) != 0 && e == 0) e = errno;
  return e == 0 ? Outcome{} : SystemFailure(target, e);
}

// Writes the model to out: a regular file (or none) is replaced whole, a
// link's target in its place (the link stays); a FIFO or a character
// device is written through; anything else is refused.
Outcome WriteModel(const std::string& out, const std::vector<std::uint8_t>& bytes) {
  const std::string_view model(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  struct stat status {};
  if (::lstat(out.c_str(), &status) != 0) {
    if (errno == ENOENT) return ReplaceFile(out, model);
    return SystemFailure(out, errno);
  }
  std::string target = out;
  if (S_ISLNK(status.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(out.c_str(), resolved) == nullptr || ::stat(resolved, &status) != 0)
      return Outcome::Fail(Failure::kCannotRead, out + ": a link to no file (" + std::strerror(errno) + "); not followed");
    target = resolved;
  }
  if (S_ISREG(status.st_mode)) return ReplaceFile(target, model);
  if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) return WriteThrough(target, model);
  return Outcome::Fail(Failure::kCannotRead, out + ": not a regular file, a FIFO or a character device; left as it is");
}

// Says why the step failed, and gives the run's exit status.
int Failed(const Outcome& outcome, int status) {
  Say(outcome.message());
  return status;
}

int Run(int argc, char** argv) {
  HandleEndingSignals();
  ModelOptions o;
  if (std::optional<int> ended = ParseModelOptions(std::vector<std::string>(argv + 1, argv + argc), o)) return *ended;

  std::vector<Language> listed;
  std::vector<std::string> files;
  if (Outcome read = ReadList(o.folder, listed); !read.ok()) return Failed(read, 2);
  if (Outcome read = TextFiles(o.texts, files); !read.ok()) return Failed(read, 2);
  ngram::Model base_model;
  std::vector<ngram::LanguageTable> base_tables;
  if (!o.base.empty()) {
    if (Outcome opened = base_model.Open(o.base); !opened.ok()) return Failed(opened, 2);
    base_tables = ngram::LanguagesOf(base_model);
  }
  std::vector<Source> sources;
  if (Outcome matched = MatchTexts(listed, o.texts, files, base_tables, sources); !matched.ok())
    return Failed(matched, 2);
  std::vector<int> group_of(listed.size(), -1);
  if (!o.neighbours.empty())
    if (Outcome read = ReadGroups(o.neighbours, listed, group_of); !read.ok()) return Failed(read, 2);

  std::vector<ngram::LanguageTable> tables(listed.size());
  std::vector<Outcome> failures(listed.size());
  CountUnits(Units(sources, group_of), sources, o, tables, failures);
  for (const Outcome& failure : failures)
    if (!failure.ok()) return Failed(failure, 1);
  std::vector<ngram::LanguageTable> model;
  if (Outcome made = Assemble(listed, sources, tables, base_tables, model); !made.ok()) return Failed(made, 1);
  if (Outcome written = WriteModel(o.out, ngram::ModelBytes(model)); !written.ok()) return Failed(written, 1);
  return 0;
}

}  // namespace

}  // namespace mirovant::id

int main(int argc, char** argv) { return mirovant::id::Run(argc, argv); }
