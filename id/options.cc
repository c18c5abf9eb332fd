#include "id/options.h"

#include <charconv>

namespace mirovant::id {

namespace {

bool ParseJobs(const std::string& text, int& jobs) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 1024) return false;
  jobs = value;
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    // "--name=value" or "--name value"; "-jN" or "-j N".
    std::string name = arg;
    std::string value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      if (std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2) {
      name = "-j";
      value = arg.substr(2);
      has_value = true;
    }
    auto take_value = [&]() {
      if (has_value) return true;
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto no_value = [&]() {
      if (!has_value) return true;
      error = "option " + name + " takes no value";
      return false;
    };

    if (name == "--") {
      options_end = true;
    } else if (name == "--lines") {
      if (!no_value()) return false;
      options.lines = true;
    } else if (name == "--all") {
      if (!no_value()) return false;
      options.all = true;
    } else if (name == "--format") {
      if (!take_value()) return false;
      if (value == "tsv") {
        options.format = Format::kTsv;
      } else if (value == "json") {
        options.format = Format::kJson;
      } else {
        error = "unknown format '" + value + "' (tsv or json)";
        return false;
      }
    } else if (name == "--languages") {
      if (!take_value()) return false;
      if (value.empty()) {
        error = "option --languages needs a folder";
        return false;
      }
      options.languages = value;
    } else if (name == "--files-from") {
      if (!take_value()) return false;
      if (value.empty()) {
        error = "option --files-from needs a file";
        return false;
      }
      options.files_from = value;
    } else if (name == "-j" || name == "--jobs") {
      if (!take_value()) return false;
      if (!ParseJobs(value, options.jobs)) {
        error = "invalid number of threads '" + value + "' (1 to 1024)";
        return false;
      }
    } else if (name == "-h" || name == "--help") {
      if (!no_value()) return false;
      options.help = true;
    } else if (name == "--version") {
      if (!no_value()) return false;
      options.version = true;
    } else if (name == "--list-languages") {
      if (!no_value()) return false;
      options.list_languages = true;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

const char* HelpText() {
  return R"(Usage: mirovant-id [OPTION]... [FILE]...
Identify the language of each FILE against the listed languages, as mirovant
does, without writing any file. With no FILE, or when FILE is -, the whole of
standard input is one sample.

Samples and output:
      --lines            every input line is a sample (without its line end)
      --files-from LIST  also the files named in LIST, one a line (- for
                         standard input)
      --all              also the best language and score by n = 1 and n = 2
      --format FORMAT    tsv (default): sample, language, score, tab-separated
                         json: one object a line
Languages:
      --languages DIR    the folder of mirovant.lst and its profiles; default
                         $MIROVANT_LANGUAGES, else the installed languages
      --list-languages   print the listed languages and their profile files
Running:
  -j, --jobs N           identify with N threads (default: one per processor)
  -h, --help             print this help
      --version          print the version

Exit status: 0 when every sample was identified, 1 when some failed,
2 for bad usage or unusable languages.
)";
}

}  // namespace mirovant::id
