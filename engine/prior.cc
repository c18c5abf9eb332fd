#include "engine/prior.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "ngram/prior.h"

namespace mirovant::engine {

namespace {

// More than anyone counts: a larger number is a mistake in the file.
constexpr std::uint64_t kMostWriters = 100'000'000'000;
constexpr std::size_t kPriorLimit = std::size_t{1} << 20;

// The next field of a line, up to a tab or its end.
std::string_view Field(std::string_view& rest) {
  std::size_t tab = rest.find('\t');
  std::string_view field = rest.substr(0, tab);
  rest.remove_prefix(tab == std::string_view::npos ? rest.size() : tab + 1);
  return field;
}

// The text between single quotes.
std::string Quoted(std::string_view text) {
  std::string quoted(text.size() + 2, '\'');
  text.copy(quoted.data() + 1, text.size());
  return quoted;
}

// Reads the writers of each model language from the file's text; fails
// (kDamaged) at the first line it cannot take, saying which and why.
Outcome ReadWriters(std::string_view text, const ngram::Model& model, std::vector<std::uint64_t>& writers) {
  const std::size_t count = model.language_count();
  std::vector<std::uint8_t> given(count, 0);
  writers.assign(count, 0);
  std::size_t line_number = 0;
  auto refused = [&](const std::string& what) {
    return Outcome::Fail(Failure::kDamaged, "line " + std::to_string(line_number) + ": " + what);
  };
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '%') continue;
    std::string_view rest = line;
    const std::string_view code = Field(rest);
    const std::string_view number = Field(rest);
    const bool has_name = !rest.empty() && rest.find('\t') == std::string_view::npos;
    if (code.empty() || number.empty() || !has_name)
      return refused("not a code, a tab, a number of writers, a tab and a name");
    std::uint64_t value = 0;
    auto [stop, failure] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (failure != std::errc{} || stop != number.data() + number.size() || value > kMostWriters)
      return refused(Quoted(number) + " is not a number of writers (0 to 100000000000)");
    for (std::size_t i = 0; i < count; ++i) {
      if (model.language(i).code != code) continue;
      if (given[i] != 0) return refused("a second line for " + Quoted(code));
      given[i] = 1;
      writers[i] = value;
    }
  }
  return {};
}

}  // namespace

Outcome LoadPrior(const std::string& folder, Prior choice, NgramSet& set) {
  set.prior.clear();
  if (choice == Prior::kUniform) return {};
  const std::string path = folder + "/" + kPriorFile;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) {
    if (choice == Prior::kDefault) return {};
    return Outcome::Fail(Failure::kCannotRead,
                         path + ": " + std::strerror(ENOENT) + " (the population prior is read from it)");
  }
  std::string text;
  if (int e = ReadLanguageFile(path, text, kPriorLimit); e != 0)
    return Outcome::Fail(Failure::kCannotRead,
                         path + ": " + (e == EINVAL ? std::string("not a regular file") : std::strerror(e)));
  std::vector<std::uint64_t> writers;
  if (Outcome read = ReadWriters(text, set.model, writers); !read.ok()) return std::move(read).After(path + ": ");
  // A language the file does not name has 0 writers: the floor.
  set.prior = ngram::PriorScores(writers);
  return {};
}

}  // namespace mirovant::engine
