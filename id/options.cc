#include "id/options.h"

#include <charconv>
#include <utility>

namespace mirovant::id {

namespace {

bool ParseJobs(const std::string& text, int& jobs) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 1024) return false;
  jobs = value;
  return true;
}

// The names or codes of a comma-separated list; false for an empty one.
bool ParseList(const std::string& text, std::vector<std::string>& items) {
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty()) return false;
    items.push_back(item);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// One of two named choices: value names it, else error says which there are.
template <class T>
bool Choose(const std::string& value, const char* what, const std::pair<const char*, T> (&choices)[2], T& chosen,
            std::string& error) {
  for (const auto& [choice_name, choice] : choices)
    if (value == choice_name) {
      chosen = choice;
      return true;
    }
  error = std::string("unknown ") + what + " '" + value + "' (" + choices[0].first + " or " + choices[1].first + ")";
  return false;
}

bool ParseScore(const std::string& text, double& score) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
  return error == std::errc{} && end == text.data() + text.size() && score >= 0;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  bool options_end = false;
  bool text_field_given = false;
  bool tsv_asked = false;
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
    } else if (name == "--jsonl") {
      if (!no_value()) return false;
      options.jsonl = options.lines = true;
    } else if (name == "--text-field") {
      if (!take_value()) return false;
      options.text_field = value;
      text_field_given = true;
    } else if (name == "--all") {
      if (!no_value()) return false;
      options.all = true;
    } else if (name == "--format") {
      if (!take_value() || !Choose(value, "format", {{"tsv", Format::kTsv}, {"json", Format::kJson}}, options.format, error))
        return false;
      if (options.format == Format::kTsv) tsv_asked = true;
    } else if (name == "--codes") {
      if (!take_value() ||
          !Choose(value, "codes", {{"iso639-3", Codes::kIso639_3}, {"bcp47", Codes::kBcp47}}, options.codes, error))
        return false;
    } else if (name == "--method") {
      if (!take_value() ||
          !Choose(value, "method", {{"ngram", Method::kNgram}, {"profile", Method::kProfile}}, options.method, error))
        return false;
    } else if (name == "--prior") {
      if (!take_value() ||
          !Choose(value, "prior", {{"population", Prior::kPopulation}, {"uniform", Prior::kUniform}}, options.prior,
                  error))
        return false;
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
    } else if (name == "--only" || name == "--ignore") {
      if (!take_value()) return false;
      if (!ParseList(value, name == "--only" ? options.only : options.ignore)) {
        error = "option " + name + " needs names or codes, separated by commas";
        return false;
      }
    } else if (name == "--top") {
      if (!take_value()) return false;
      int top = 0;
      auto [end, e] = std::from_chars(value.data(), value.data() + value.size(), top);
      if (e != std::errc{} || end != value.data() + value.size() || top < 1 || top > 256) {
        error = "invalid number of candidates '" + value + "' (1 to 256)";
        return false;
      }
      options.top = top;
    } else if (name == "--min-score") {
      if (!take_value()) return false;
      if (!ParseScore(value, options.min_score)) {
        error = "invalid score '" + value + "'";
        return false;
      }
      options.has_min_score = true;
    } else if (name == "-0" || name == "--null") {
      if (!no_value()) return false;
      options.null = true;
    } else if (name == "--raw") {
      if (!no_value()) return false;
      options.raw = true;
    } else if (name == "--reliable-only") {
      if (!no_value()) return false;
      options.reliable_only = true;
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
  if (options.jsonl) options.format = Format::kJson;
  if (text_field_given && !options.jsonl) {
    error = "option --text-field needs --jsonl";
    return false;
  }
  if (options.jsonl && tsv_asked) {
    error = "--jsonl writes JSON: --format tsv does not go with it";
    return false;
  }
  if (options.null && options.files_from.empty()) {
    error = "option --null needs --files-from";
    return false;
  }
  return true;
}

const char* HelpText() {
  return R"(Usage: mirovant-id [OPTION]... [FILE]...
Identify the language of each FILE against the languages of a folder,
without writing any file: by n-grams where the folder has a model, else by
the profiles, as mirovant does. With no FILE, or when FILE is -, the whole of
standard input is one sample.

Samples and output:
      --lines            every input line is a sample (without its line end)
      --jsonl            every input line is a JSON object whose "text" member
                         is a sample; each is written back, in JSON, with the
                         answer's members added (members of those names are
                         replaced)
      --text-field NAME  the member of the text, with --jsonl
      --files-from LIST  also the files named in LIST, one a line (- for
                         standard input)
  -0, --null             the names in LIST end with a NUL byte, not a line end
                         (as find -print0 writes them)
      --method METHOD    ngram (default where the folder has ngram.model) or
                         profile (exactly mirovant's answers)
      --prior PRIOR      with n-grams, how likely each language is before its
                         text is read: population (default where the folder
                         has prior.tsv: by how many people write it) or
                         uniform (every language the same)
      --all              also the profiles' measures (by n-grams: the average,
                         n = 1 and n = 2; by the profiles: n = 1 and n = 2)
      --format FORMAT    tsv (default): sample, language, score, code, and
                         reliable or unreliable, tab-separated; a sample not
                         identified is und, 0.00000
                         json: one object a line
      --codes CODES      the code in TSV: iso639-3 (default, srp-Latn) or
                         bcp47 (sr-Latn)
      --top K            also the K best languages, best first
      --min-score S      an answer scoring below S is given as und
      --reliable-only    an answer not marked reliable is given as und
      --raw              the bytes as they are: UTF-16 and UTF-32 (with a
                         byte-order mark) not decoded, UTF-8 not made NFC
Languages:
      --languages DIR    the folder of mirovant.lst, its profiles and the model;
                         default $MIROVANT_LANGUAGES, else the installed ones
      --only L1,L2,...   score only these languages: names, ISO 639-3 or
                         639-1 codes or BCP 47 tags (sr: both scripts)
      --ignore L1,...    do not score these languages (the same)
      --list-languages   print the listed languages, codes and profile files
Running:
  -j, --jobs N           identify with N threads (default: one per processor)
  -h, --help             print this help
      --version          print the version

Exit status: 0 when every sample was identified (with --lines or --jsonl, a
line with nothing to identify is a row of und, not a failure), 1 when some
failed (an unreadable file, say), 2 for bad usage or unusable languages.
Texts in UTF-16 or UTF-32 with a byte-order mark are decoded and every text
is made NFC (--raw: neither). The model is made by mirovant-model.
)";
}

}  // namespace mirovant::id
