// mirovant-id's command line: every option in every form it is written in,
// and every usage message, byte for byte.
#include "id/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirovant::id {
namespace {

// Each item goes in angle brackets so that an empty item and an item holding a comma stay visible:
// {"a.txt", "", "b"} gives <a.txt>,<>,<b>, and an unsplit "sr,hr" would give <sr,hr>, not
// <sr>,<hr>. An empty list gives an empty string.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    // Testing the output instead of an index is enough even when the first item is empty, as the
    // output already holds "<>" by then.
    if (!out.empty()) out += ',';
    out += '<';
    out += item;
    out += '>';
  }
  return out;
}

// Every field of the options, those that differ from the defaults only.
std::string Describe(const Options& o) {
  // Only text_field is compared with this default object. Its default is not empty, which is why
  // an empty value from "--text-field=" still shows as "text_field="; a test for emptiness would
  // lose that case.
  const Options none;
  std::string out;
  // Words come out in the order of the calls below, not in the order of the arguments:
  // "--files-from=-" with "-0" and "--null" with "--files-from" both end in "null". Moving a call
  // changes the expected strings of the table.
  auto add = [&](bool differs, const std::string& text) {
    if (!differs) return;
    if (!out.empty()) out += ' ';
    out += text;
  };
  // --jsonl turns on line reading and JSON output as well, so that option alone is described as
  // "lines jsonl json".
  add(o.lines, "lines");
  add(o.jsonl, "jsonl");
  add(o.text_field != none.text_field, "text_field=" + o.text_field);
  add(o.open.profile_measures, "all");
  // The other format, tsv, prints nothing, so "--format=json --format=tsv" must come out empty:
  // the last value wins.
  add(o.format == Format::kJson, "json");
  add(o.codes == Codes::kBcp47, "bcp47");
  // Neither value is the default: without --method no word is printed, and the same holds for the
  // prior below.
  add(o.open.method == Method::kNgram, "ngram");
  add(o.open.method == Method::kProfile, "profile");
  add(o.open.prior == Prior::kPopulation, "population");
  add(o.open.prior == Prior::kUniform, "uniform");
  add(!o.open.languages.empty(), "languages=" + o.open.languages);
  // Zero stands for an option not given. It can't be confused with a parsed value, since "-j 0" is
  // refused; top below works the same way with its range of 1 to 256.
  add(o.open.threads != 0, "jobs=" + std::to_string(o.open.threads));
  // Joining the stored items shows both the splitting at commas and the adding up of repeated
  // options: "--only sr,hr --only=fr" gives <sr>,<hr>,<fr>.
  add(!o.open.only.empty(), "only=" + Join(o.open.only));
  add(!o.open.ignore.empty(), "ignore=" + Join(o.open.ignore));
  add(o.top != 0, "top=" + std::to_string(o.top));
  // Zero is a valid score, so a flag tells "--min-score 0" from no option at all. std::to_string
  // writes six decimals: 1e-1 becomes 0.100000.
  add(o.has_min_score, "min_score=" + std::to_string(o.min_score));
  // No table row expects this text, so a score set without its flag fails whichever row it turns
  // up in.
  add(!o.has_min_score && o.min_score != 0, "stray min_score");
  add(o.reliable_only, "reliable_only");
  add(o.open.raw, "raw");
  add(o.help, "help");
  add(o.version, "version");
  add(o.list_languages, "list_languages");
  add(!o.inputs.empty(), "inputs=" + Join(o.inputs));
  add(!o.files_from.empty(), "files_from=" + o.files_from);
  add(o.null, "null");
  return out;
}

// One command line without the program's name, and the single string its outcome is reduced to;
// both tables share this form.
struct Case {
  std::vector<std::string> args;
  std::string parsed;  // Describe of the options, or "error: " and the message
};

// Starts from fresh options on each call, so no row depends on the one before. After a failure
// only the message is returned, and whatever was parsed up to then is not looked at.
std::string Parse(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return "error: " + error;
  // A successful parse must leave the message empty. This has to be an EXPECT, as GoogleTest's
  // ASSERT macros work only in functions that return void.
  EXPECT_EQ(error, "");
  return Describe(options);
}

// Besides the spellings, the rows fix where options end: after "--" even "--all" and "-j4" are
// inputs, "--=x" acts as "--" does, and a lone "-" or an empty argument is an input. A value is
// cut at the first "=" only, so "--languages=a=b" gives a=b.
TEST(Options, EveryForm) {
  const Case cases[] = {
      {{}, ""},
      {{"a.txt", "-", "", "b"}, "inputs=<a.txt>,<->,<>,<b>"},
      {{"--", "--all", "-j4", "-"}, "inputs=<--all>,<-j4>,<->"},
      {{"--=x", "--all"}, "inputs=<--all>"},
      {{"--lines"}, "lines"},
      {{"--jsonl"}, "lines jsonl json"},
      {{"--jsonl", "--text-field", "body"}, "lines jsonl text_field=body json"},
      {{"--text-field=", "--jsonl"}, "lines jsonl text_field= json"},
      {{"--jsonl", "--format", "json"}, "lines jsonl json"},
      {{"--all"}, "all"},
      {{"--format", "json"}, "json"},
      {{"--format=json", "--format=tsv"}, ""},
      {{"--codes", "bcp47"}, "bcp47"},
      {{"--codes=bcp47", "--codes=iso639-3"}, ""},
      {{"--method", "ngram"}, "ngram"},
      {{"--method=profile"}, "profile"},
      {{"--prior", "population"}, "population"},
      {{"--prior=uniform"}, "uniform"},
      {{"--languages", "dir"}, "languages=dir"},
      {{"--languages=a=b"}, "languages=a=b"},
      {{"--files-from", "list"}, "files_from=list"},
      {{"--files-from=-", "-0"}, "files_from=- null"},
      {{"--null", "--files-from", "x"}, "files_from=x null"},
      {{"--only", "sr,hr", "--only=fr"}, "only=<sr>,<hr>,<fr>"},
      {{"--ignore=English"}, "ignore=<English>"},
      {{"--top", "1"}, "top=1"},
      {{"--top=256"}, "top=256"},
      {{"--min-score", "0"}, "min_score=0.000000"},
      {{"--min-score=0.25"}, "min_score=0.250000"},
      {{"--min-score", "1e-1"}, "min_score=0.100000"},
      {{"--min-score=inf"}, "min_score=inf"},
      {{"--reliable-only"}, "reliable_only"},
      {{"--raw"}, "raw"},
      {{"-j", "1"}, "jobs=1"},
      {{"-j1024"}, "jobs=1024"},
      {{"--jobs", "8"}, "jobs=8"},
      {{"--jobs=3"}, "jobs=3"},
      {{"-h"}, "help"},
      {{"--help"}, "help"},
      {{"--version"}, "version"},
      {{"--list-languages"}, "list_languages"},
      {{"--lines", "x", "--all", "y"}, "lines all inputs=<x>,<y>"},
  };
  // A wrong row does not stop the loop, and the joined arguments in the message tell which row it
  // was.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args), c.parsed) << Join(c.args);
}

// An empty value differs from a missing one: "--top=" is an invalid number '', "--top" needs a
// value. Faults between options come after those of a single argument, so "--null --files-from="
// reports the empty file name. An explicit tsv clashes with --jsonl even when a later
// --format=json overrides it.
TEST(Options, EveryUsageMessage) {
  // The numeric rows sit just outside the limits that EveryForm accepts: 0 and 257 around 1 to 256
  // candidates, 0 and 1025 around 1 to 1024 threads. The whole value must be a number, so '3x',
  // '+3' and '0.5 ' with its final blank are refused.
  const Case cases[] = {
      {{"--bogus"}, "error: unknown option --bogus"},
      {{"--bogus=1"}, "error: unknown option --bogus"},
      {{"-x"}, "error: unknown option -x"},
      {{"-0=x"}, "error: unknown option -0=x"},
      {{"-j"}, "error: option -j needs a value"},
      {{"--jobs"}, "error: option --jobs needs a value"},
      {{"--text-field"}, "error: option --text-field needs a value"},
      {{"--format"}, "error: option --format needs a value"},
      {{"--codes"}, "error: option --codes needs a value"},
      {{"--method"}, "error: option --method needs a value"},
      {{"--languages"}, "error: option --languages needs a value"},
      {{"--files-from"}, "error: option --files-from needs a value"},
      {{"--only"}, "error: option --only needs a value"},
      {{"--ignore"}, "error: option --ignore needs a value"},
      {{"--top"}, "error: option --top needs a value"},
      {{"--min-score"}, "error: option --min-score needs a value"},
      {{"--lines=1"}, "error: option --lines takes no value"},
      {{"--jsonl="}, "error: option --jsonl takes no value"},
      {{"--lines", "--jsonl"}, "error: --jsonl reads a record a line: --lines does not go with it"},
      {{"--jsonl", "--lines"}, "error: --jsonl reads a record a line: --lines does not go with it"},
      {{"--all=x"}, "error: option --all takes no value"},
      {{"--null=x"}, "error: option --null takes no value"},
      {{"--raw=x"}, "error: option --raw takes no value"},
      {{"--reliable-only=x"}, "error: option --reliable-only takes no value"},
      {{"--help=x"}, "error: option --help takes no value"},
      {{"--version=x"}, "error: option --version takes no value"},
      {{"--list-languages=x"}, "error: option --list-languages takes no value"},
      {{"--format", "xml"}, "error: unknown format 'xml' (tsv or json)"},
      {{"--format="}, "error: unknown format '' (tsv or json)"},
      {{"--codes", "iso639-1"}, "error: unknown codes 'iso639-1' (iso639-3 or bcp47)"},
      {{"--method=bayes"}, "error: unknown method 'bayes' (ngram or profile)"},
      {{"--method", "default"}, "error: unknown method 'default' (ngram or profile)"},
      {{"--prior"}, "error: option --prior needs a value"},
      {{"--prior=cldr"}, "error: unknown prior 'cldr' (population or uniform)"},
      {{"--languages="}, "error: option --languages needs a folder"},
      {{"--languages", ""}, "error: option --languages needs a folder"},
      {{"--files-from="}, "error: option --files-from needs a file"},
      {{"--only="}, "error: option --only needs names or codes, separated by commas"},
      {{"--only", "fr,,de"}, "error: option --only needs names or codes, separated by commas"},
      {{"--ignore", "fr,"}, "error: option --ignore needs names or codes, separated by commas"},
      {{"--ignore=,"}, "error: option --ignore needs names or codes, separated by commas"},
      {{"--top", "0"}, "error: invalid number of candidates '0' (1 to 256)"},
      {{"--top=257"}, "error: invalid number of candidates '257' (1 to 256)"},
      {{"--top", "3x"}, "error: invalid number of candidates '3x' (1 to 256)"},
      {{"--top="}, "error: invalid number of candidates '' (1 to 256)"},
      {{"--top", "+3"}, "error: invalid number of candidates '+3' (1 to 256)"},
      {{"--min-score", "x"}, "error: invalid score 'x'"},
      {{"--min-score", "-0.5"}, "error: invalid score '-0.5'"},
      {{"--min-score=nan"}, "error: invalid score 'nan'"},
      {{"--min-score=0.5 "}, "error: invalid score '0.5 '"},
      {{"--min-score="}, "error: invalid score ''"},
      {{"-j", "0"}, "error: invalid number of threads '0' (1 to 1024)"},
      {{"-j1025"}, "error: invalid number of threads '1025' (1 to 1024)"},
      {{"-jx"}, "error: invalid number of threads 'x' (1 to 1024)"},
      {{"--jobs="}, "error: invalid number of threads '' (1 to 1024)"},
      {{"--jobs", "-1"}, "error: invalid number of threads '-1' (1 to 1024)"},
      {{"--text-field", "body"}, "error: option --text-field needs --jsonl"},
      {{"--jsonl", "--format", "tsv"}, "error: --jsonl writes JSON: --format tsv does not go with it"},
      {{"--format=tsv", "--format=json", "--jsonl"}, "error: --jsonl writes JSON: --format tsv does not go with it"},
      {{"-0"}, "error: option --null needs --files-from"},
      {{"--null", "--files-from="}, "error: option --files-from needs a file"},
      // The first fault is the one told.
      {{"--top", "0", "--bogus"}, "error: invalid number of candidates '0' (1 to 256)"},
      {{"--bogus", "--top"}, "error: unknown option --bogus"},
  };
  // Describe never starts with "error: ", so a command line that is wrongly accepted can't match a
  // row here.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args), c.parsed) << Join(c.args);
}

}  // namespace
}  // namespace mirovant::id
