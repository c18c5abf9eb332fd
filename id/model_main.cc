// mirovant-model: builds the n-gram model of mirovant-id from a folder of
// training texts, one per language, named after the languages of a list.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/whole_file.h"
#include "engine/languages.h"
#include "engine/workspace.h"
#include "ngram/build.h"

namespace mirovant::id {

using namespace engine;

namespace {

constexpr std::size_t kTextLimit = std::size_t{1} << 32;

const char kHelp[] = R"(Usage: mirovant-model [OPTION]... TEXTS
Build the n-gram model that mirovant-id identifies by from a folder of
training texts: TEXTS/X.txt for each language, X being its name, its code or
the name of its profile (without .lng) in the list, in any letter case.
The model holds the listed languages in list order.

  --languages DIR  the folder of mirovant.lst and codes.tsv that names the
                   languages (default: TEXTS)
  --out FILE       the model to write (default: DIR/ngram.model); it is
                   replaced only once the new one is complete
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

bool ParseCount(const std::string& text, long low, long high, long& value) {
  auto [end, e] = std::from_chars(text.data(), text.data() + text.size(), value);
  return e == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// The .txt files of a folder, by name.
bool TextFiles(const std::string& folder, std::vector<std::string>& names, std::string& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

std::string Stem(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".lng") == 0) file.resize(file.size() - 4);
  return file;
}

// Writes bytes as a new file (O_EXCL: never through a link); 0, or the
// error number.
int WriteNewFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int e = WriteAll(fd, bytes);
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

// The groups of a neighbours file: group_of[i] is the group of listed[i], or
// -1. A name that is not listed is skipped with a message.
bool ReadGroups(const std::string& path, const std::vector<Language>& listed, std::vector<int>& group_of,
                std::string& error) {
  std::string text;
  if (int e = ReadWholeFile(path, text, kTextLimit); e != 0) {
    error = path + ": " + std::strerror(e);
    return false;
  }
  int group = 0;
  bool twice = false;
  ForEachTableLine(text, [&](std::string_view line) {
    for (std::size_t start = 0; start <= line.size();) {
      std::size_t tab = line.find('\t', start);
      std::string_view name = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
      bool found = false;
      for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].name != name) continue;
        if (group_of[i] >= 0 && group_of[i] != group && !twice) {
          error = path + ": " + std::string(name) + " is in two groups";
          twice = true;
        }
        group_of[i] = group;
        found = true;
      }
      if (!found && !name.empty()) Say(path + ": '" + std::string(name) + "' is not listed; skipped");
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    ++group;
  });
  if (twice) return false;
  return true;
}

int Run(int argc, char** argv) {
  std::string folder, out, base, texts, neighbours;
  long kept = ngram::kDefaultKept;
  long jobs = ProcessorCount();
  std::vector<std::string> args(argv + 1, argv + argc);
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
    std::string number;
    if (arg == "-h" || arg == "--help") {
      return WriteAll(STDOUT_FILENO, kHelp) == 0 ? 0 : 1;
    } else if (arg == "--languages") {
      if (!value(folder)) return 2;
    } else if (arg == "--out") {
      if (!value(out)) return 2;
    } else if (arg == "--neighbours") {
      if (!value(neighbours)) return 2;
    } else if (arg == "--base") {
      if (!value(base)) return 2;
    } else if (arg == "--kept") {
      if (!value(number)) return 2;
      if (!ParseCount(number, 1, 10'000'000, kept)) {
        Say("invalid number of n-grams '" + number + "'");
        return 2;
      }
    } else if (arg == "-j" || arg == "--jobs") {
      if (!value(number)) return 2;
      if (!ParseCount(number, 1, 1024, jobs)) {
        Say("invalid number of threads '" + number + "'");
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      Say("unknown option " + arg + "\nTry 'mirovant-model --help' for more information.");
      return 2;
    } else if (texts.empty()) {
      texts = arg;
    } else {
      Say("one folder of texts only");
      return 2;
    }
  }
  if (texts.empty()) {
    Say("no folder of texts given\nTry 'mirovant-model --help' for more information.");
    return 2;
  }
  if (folder.empty()) folder = texts;
  if (out.empty()) out = folder + "/ngram.model";

  std::string error;
  std::vector<Language> listed;
  std::vector<std::string> files;
  if (!ReadList(folder, listed, error) || !TextFiles(texts, files, error)) {
    Say(error);
    return 2;
  }
  ngram::Model base_model;
  std::vector<ngram::LanguageTable> base_tables;
  if (!base.empty()) {
    if (error = base_model.Open(base); !error.empty()) {
      Say(error);
      return 2;
    }
    base_tables = ngram::LanguagesOf(base_model);
  }

  // Each listed language: its text, else its table in the base model.
  struct Item {
    std::string text;      // the file, or empty
    int from_base = -1;    // the table of the base model
  };
  std::vector<Item> items(listed.size());
  std::vector<bool> file_used(files.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    for (std::size_t f = 0; f < files.size() && items[i].text.empty(); ++f) {
      std::string x = files[f].substr(0, files[f].size() - 4);
      if (NamesLanguage(listed[i].name, listed[i].code, x) || NamesLanguage(Stem(listed[i].path), "und", x)) {
        items[i].text = texts + "/" + files[f];
        file_used[f] = true;
      }
    }
    for (std::size_t b = 0; b < base_tables.size() && items[i].text.empty() && items[i].from_base < 0; ++b)
      if (base_tables[b].name == listed[i].name) items[i].from_base = static_cast<int>(b);
    if (items[i].text.empty() && items[i].from_base < 0)
      Say("no training text for '" + listed[i].name + "'; left out of the model");
  }
  for (std::size_t f = 0; f < files.size(); ++f)
    if (!file_used[f]) Say(texts + "/" + files[f] + ": names no listed language; left out");

  // The work in units: a group of close neighbours with texts is weighed
  // together, every other language with a text alone.
  std::vector<int> group_of(listed.size(), -1);
  if (!neighbours.empty() && !ReadGroups(neighbours, listed, group_of, error)) {
    Say(error);
    return 2;
  }
  std::vector<std::vector<std::size_t>> units;
  std::vector<int> unit_of_group;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (items[i].text.empty()) continue;
    int g = group_of[i];
    if (g < 0) {
      units.push_back({i});
      continue;
    }
    if (static_cast<std::size_t>(g) >= unit_of_group.size()) unit_of_group.resize(static_cast<std::size_t>(g) + 1, -1);
    if (unit_of_group[static_cast<std::size_t>(g)] < 0) {
      unit_of_group[static_cast<std::size_t>(g)] = static_cast<int>(units.size());
      units.emplace_back();
    }
    units[static_cast<std::size_t>(unit_of_group[static_cast<std::size_t>(g)])].push_back(i);
  }

  std::vector<ngram::LanguageTable> tables(listed.size());
  std::vector<std::string> failures(listed.size());
  RunParallel(units.size(), static_cast<int>(jobs), [&](std::size_t u, Workspace& work) {
    const std::vector<std::size_t>& members = units[u];
    std::vector<ngram::LanguageCounts> counts(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      const std::string& file = items[members[m]].text;
      work.buffer.clear();
      std::string why;
      if (int e = ReadWholeFile(file, work.buffer, kTextLimit); e != 0) {
        failures[members[m]] = file + ": " + std::strerror(e);
        return;
      }
      if (!ngram::CountLanguage(work.buffer, static_cast<std::uint32_t>(kept), counts[m], why)) {
        failures[members[m]] = file + ": " + why;
        return;
      }
    }
    std::vector<const ngram::LanguageCounts*> group;
    if (members.size() > 1)
      for (const ngram::LanguageCounts& c : counts) group.push_back(&c);
    for (std::size_t m = 0; m < members.size(); ++m) tables[members[m]] = ngram::WeightLanguage(counts[m], group);
  }, 1);
  std::vector<ngram::LanguageTable> model;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!failures[i].empty()) {
      Say(failures[i]);
      return 1;
    }
    if (items[i].text.empty() && items[i].from_base < 0) continue;
    ngram::LanguageTable table =
        items[i].text.empty() ? std::move(base_tables[static_cast<std::size_t>(items[i].from_base)]) : std::move(tables[i]);
    table.name = listed[i].name;
    table.code = listed[i].code;
    model.push_back(std::move(table));
  }
  if (model.empty()) {
    Say("no language to build a model of");
    return 1;
  }
  if (model.size() > ngram::kMaxLanguages) {
    Say("more than " + std::to_string(ngram::kMaxLanguages) + " languages");
    return 1;
  }

  // Written beside the target, then renamed over it.
  std::vector<std::uint8_t> bytes = ngram::ModelBytes(model);
  std::string temporary = out + ".tmp" + std::to_string(::getpid());
  if (int e = WriteNewFile(temporary, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}); e != 0) {
    ::unlink(temporary.c_str());
    Say(temporary + ": " + std::strerror(e));
    return 1;
  }
  if (::rename(temporary.c_str(), out.c_str()) != 0) {
    int e = errno;
    ::unlink(temporary.c_str());
    Say(out + ": " + std::strerror(e));
    return 1;
  }
  return 0;
}

}  // namespace

}  // namespace mirovant::id

int main(int argc, char** argv) { return mirovant::id::Run(argc, argv); }
