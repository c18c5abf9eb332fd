/*
 * Turns the command line's arguments into an Options value, or into one error message, and holds
 * the help text. ParseOptions walks the arguments once, splits each into a name and a value, looks
 * the name up in the table kOptions and lets the row's function check the value and store it
 * through a shared Parsing record. CheckTogether then judges the combinations, which has to wait
 * for the last argument because options may come in any order. Failure travels as false with the
 * message in error, and the first one ends the parse.
 */
#include "id/options.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <utility>

namespace mirovant::id {

namespace {

// A whole number or a decimal, in [low, high], nothing before or after it.
template <class T>
bool ParseNumber(const std::string& text, T low, T high, T& value) {
  // T is deduced from both bounds and the target together, so they must have one type: the bounds
  // 1 and 256 need an int target. Parsing into a local keeps value as it was on failure.
  T parsed{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars skips no leading space and takes no plus sign, and the test on end refuses trailing
  // characters: "8x" stops at the x and fails. A number too large for T comes back as an error,
  // not a wrapped value. The range is written as a negated "inside" test so that NaN, for which
  // both comparisons are false, is refused too.
  if (error != std::errc{} || end != text.data() + text.size() || !(parsed >= low && parsed <= high)) return false;
  value = parsed;
  return true;
}

// The names or codes of a comma-separated list; false for an empty one.
bool ParseList(const std::string& text, std::vector<std::string>& items) {
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An empty item anywhere fails the list: "a,,b" at its second item, and "a," because start
    // then equals the length and the rest is empty. Items before it have already been added, so
    // the caller must drop the list on false.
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
  // The comparison is exact, letter case included. On a match error is left alone, and on a miss
  // chosen keeps its earlier value.
  for (const auto& [choice_name, choice] : choices)
    if (value == choice_name) {
      chosen = choice;
      return true;
    }
  // Both names come from the table row, so the message cannot drift from what is accepted:
  // "unknown format 'xml' (tsv or json)".
  error = std::string("unknown ") + what + " '" + value + "' (" + choices[0].first + " or " + choices[1].first + ")";
  return false;
}

// The options as they are parsed, and what the checks after the last one
// need to know.
struct Parsing {
  // A reference, so each option takes effect in the caller's Options at once, also when a later
  // argument fails.
  Options& options;
  bool text_field_given = false;
  bool tsv_asked = false;
  bool lines_asked = false;
};

// An option: its names, whether it takes a value, and what it sets (false,
// with the message, for a value it does not take).
struct OptionEntry {
  std::string_view name;
  std::string_view other_name;  // a second name, or empty
  bool takes_value;
  // A plain function pointer, so the rows' lambdas can capture nothing: what they need comes in as
  // parameters. The name is passed as typed, for rows that answer to two names.
  bool (*set)(const std::string& name, const std::string& value, Parsing& parsing, std::string& error);
};

bool Fails(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// One option a row, as a table reads (clang-format would spread each over
// four lines).
// clang-format off
constexpr OptionEntry kOptions[] = {
    {"--lines", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       // The assignments run right to left and yield true, which doubles as the success result.
       // lines_asked records that the user typed the option, since --jsonl switches lines on as
       // well.
       return p.options.lines = p.lines_asked = true;
     }},
    {"--jsonl", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       // Sets lines without lines_asked, so that CheckTogether can tell this implied setting from
       // a typed --lines.
       return p.options.jsonl = p.options.lines = true;
     }},
    {"--text-field", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string&) {
       p.options.text_field = value;
       return p.text_field_given = true;
     }},
    {"--all", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       return p.options.open.profile_measures = true;
     }},
    {"--format", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       if (!Choose(value, "format", {{"tsv", Format::kTsv}, {"json", Format::kJson}}, p.options.format, error))
         return false;
       // The format field alone cannot show whether tsv was asked for, as --jsonl later overwrites
       // it; this flag keeps the request for the check.
       if (p.options.format == Format::kTsv) p.tsv_asked = true;
       return true;
     }},
    {"--codes", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       return Choose(value, "codes", {{"iso639-3", Codes::kIso639_3}, {"bcp47", Codes::kBcp47}}, p.options.codes,
                     error);
     }},
    {"--method", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       return Choose(value, "method", {{"ngram", Method::kNgram}, {"profile", Method::kProfile}},
                     p.options.open.method, error);
     }},
    {"--prior", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       return Choose(value, "prior", {{"population", Prior::kPopulation}, {"uniform", Prior::kUniform}},
                     p.options.open.prior, error);
     }},
    {"--languages", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       if (value.empty()) return Fails(error, "option --languages needs a folder");
       p.options.open.languages = value;
       return true;
     }},
    {"--files-from", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       // CheckTogether reads an empty files_from as "not given", so an empty name must not get
       // through here.
       if (value.empty()) return Fails(error, "option --files-from needs a file");
       p.options.files_from = value;
       return true;
     }},
    {"--only", "--ignore", true, [](const std::string& name, const std::string& value, Parsing& p, std::string& error) {
       // The two names are not synonyms: they share the row for its parsing and the typed name
       // picks the list. ParseList appends, so "--only a --only b" selects both.
       if (ParseList(value, name == "--only" ? p.options.open.only : p.options.open.ignore)) return true;
       return Fails(error, "option " + name + " needs names or codes, separated by commas");
     }},
    {"--top", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       if (ParseNumber(value, 1, 256, p.options.top)) return true;
       return Fails(error, "invalid number of candidates '" + value + "' (1 to 256)");
     }},
    {"--min-score", {}, true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       // Infinity as the upper bound leaves scores open above; negative numbers and NaN fail.
       if (!ParseNumber(value, 0.0, std::numeric_limits<double>::infinity(), p.options.min_score))
         return Fails(error, "invalid score '" + value + "'");
       // A flag of its own, since 0 is a valid minimum and could not also mean that none was
       // given.
       return p.options.has_min_score = true;
     }},
    {"-0", "--null", false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       return p.options.null = true;
     }},
    {"--raw", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       return p.options.open.raw = true;
     }},
    {"--reliable-only", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       return p.options.reliable_only = true;
     }},
    {"-j", "--jobs", true, [](const std::string&, const std::string& value, Parsing& p, std::string& error) {
       if (ParseNumber(value, 1, 1024, p.options.open.threads)) return true;
       return Fails(error, "invalid number of threads '" + value + "' (1 to 1024)");
     }},
    {"-h", "--help", false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       // Parsing goes on after this, so a bad argument further along still makes the whole parse
       // fail.
       return p.options.help = true;
     }},
    {"--version", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       return p.options.version = true;
     }},
    {"--list-languages", {}, false, [](const std::string&, const std::string&, Parsing& p, std::string&) {
       return p.options.list_languages = true;
     }},
};
// clang-format on

const OptionEntry* FindOption(std::string_view name) {
  // Names must match whole: no abbreviations, and no bundled short options, so "-0h" is unknown.
  // The pointer returned leads into the constant table and stays valid for the whole run.
  for (const OptionEntry& entry : kOptions)
    if (name == entry.name || (!entry.other_name.empty() && name == entry.other_name)) return &entry;
  return nullptr;
}

// The combinations the options cannot be given in, once all are read.
bool CheckTogether(Parsing& parsing, std::string& error) {
  Options& options = parsing.options;
  // Safe to overwrite before the checks below, because they ask tsv_asked and not the format.
  if (options.jsonl) options.format = Format::kJson;
  if (parsing.text_field_given && !options.jsonl) return Fails(error, "option --text-field needs --jsonl");
  // Tests the typed flag, not options.lines, which is true after every --jsonl.
  if (options.jsonl && parsing.lines_asked)
    return Fails(error, "--jsonl reads a record a line: --lines does not go with it");
  if (options.jsonl && parsing.tsv_asked) return Fails(error, "--jsonl writes JSON: --format tsv does not go with it");
  if (options.null && options.files_from.empty()) return Fails(error, "option --null needs --files-from");
  return true;
}

}  // namespace

// On false, options may be partly filled and error holds the reason. Inputs and lists are appended
// to, while a repeated single-valued option keeps its last value.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  Parsing parsing{options};
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is an input, as is an empty argument. After "--" everything is, so a file named
    // "-j4" can be given.
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    // "--name=value" or "--name value"; "-jN" or "-j N".
    std::string name = arg;
    std::string value;
    // Kept apart from value because "--all=" gives a value that happens to be empty, and is
    // refused like any other value for --all.
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first "=", so later ones stay in the value: "--files-from=a=b" names "a=b".
      // Arguments with a single dash are not split this way.
      if (std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2) {
      // "-j8" becomes the name "-j" and the value "8"; a bare "-j" skips this and takes the next
      // argument below.
      name = "-j";
      value = arg.substr(2);
      has_value = true;
    }
    if (name == "--") {  // "--=value" too
      options_end = true;
      continue;
    }
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) return Fails(error, "unknown option " + name);
    if (!entry->takes_value && has_value) return Fails(error, "option " + name + " takes no value");
    if (entry->takes_value && !has_value) {
      if (i + 1 >= args.size()) return Fails(error, "option " + name + " needs a value");
      // The next argument is taken whatever it looks like, so "--files-from -" works and "--top
      // --all" fails as a bad number. Advancing i keeps the loop from reading it again as an
      // option or input.
      value = args[++i];
    }
    if (!entry->set(name, value, parsing, error)) return false;
  }
  return CheckTogether(parsing, error);
}

// A string literal, so the caller must not free it. It is separate from kOptions: a new option, or
// a changed limit or choice, has to be entered in both.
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
failed (an unreadable file, say, or a line of --jsonl that is no record with
its text), 2 for bad usage or unusable languages.
Texts in UTF-16 or UTF-32 with a byte-order mark are decoded and every text
is made NFC (--raw: neither). The model is made by mirovant-model.
)";
}

}  // namespace mirovant::id
