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

// Reads the writers of each model language from the file's text; false,
// with what is wrong, at the first line it cannot take (line = its number).
bool ReadWriters(std::string_view text, const ngram::Model& model, std::vector<std::uint64_t>& writers,
                 std::size_t& line_number, std::string& what) {
  const std::size_t count = model.language_count();
  std::vector<std::uint8_t> given(count, 0);
  writers.assign(count, 0);
  line_number = 0;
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
    if (code.empty() || number.empty() || !has_name) {
      what = "not a code, a tab, a number of writers, a tab and a name";
      return false;
    }
    std::uint64_t value = 0;
    auto [stop, failure] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (failure != std::errc{} || stop != number.data() + number.size() || value > kMostWriters) {
      what = Quoted(number) + " is not a number of writers (0 to 100000000000)";
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (model.language(i).code != code) continue;
      if (given[i] != 0) {
        what = "a second line for " + Quoted(code);
        return false;
      }
      given[i] = 1;
      writers[i] = value;
    }
  }
  return true;
}

}  // namespace

bool LoadPrior(const std::string& folder, Prior choice, NgramSet& set, std::string& error) {
  set.prior.clear();
  if (choice == Prior::kUniform) return true;
  const std::string path = folder + "/" + kPriorFile;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) {
    if (choice == Prior::kDefault) return true;
    error = path + ": " + std::strerror(ENOENT) + " (the population prior is read from it)";
    return false;
  }
  std::string text;
  if (int e = ReadLanguageFile(path, text, kPriorLimit); e != 0) {
    error = path + ": " + (e == EINVAL ? std::string("not a regular file") : std::strerror(e));
    return false;
  }
  std::vector<std::uint64_t> writers;
  std::size_t line = 0;
  std::string what;
  if (!ReadWriters(text, set.model, writers, line, what)) {
    error = path + ": line " + std::to_string(line) + ": " + what;
    return false;
  }
  // A language the file does not name has 0 writers: the floor.
  set.prior = ngram::PriorScores(writers);
  return true;
}

}  // namespace mirovant::engine
