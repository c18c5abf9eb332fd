// mirovant: which language a text is in.
//
//   mirovant::Identifier identifier;
//   mirovant::Status status = identifier.Open({});  // the shipped languages
//   if (!status.ok()) return std::fprintf(stderr, "%s\n", status.error.message.c_str()), 1;
//   mirovant::Result r = identifier.Identify("Ceci est une phrase en français.");
//   std::printf("%s %s %.5f%s\n", r.best.language.c_str(), r.best.code.c_str(), r.best.score,
//               r.reliable ? "" : " (unreliable)");
//
// Two methods answer. The n-gram method (the default, where the languages
// folder has a model) weighs the text's letters, letter sequences and words
// against every language, each weighed by its prior (Prior); its score is
// the answer's share of the prior times the likelihood. The profile method
// compares the profile of the text's 30 most frequent byte codes and their
// pairs with every language's; its score is the mean of two correlations,
// each in [-1, 1].
//
// Errors are values (an Error: what failed, and a message for a person):
// nothing here exits, aborts or throws. An identifier that is open does not
// change, so any number of threads may identify with one at once. Open and
// the move operations are not to be called while another thread uses the
// identifier.
//
// The layout of the structs below is part of the library's version 1
// interface: a program built against one 1.x library runs with any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the shared library exports: this interface and nothing else.
#ifndef MIROVANT_API
#define MIROVANT_API __attribute__((visibility("default")))
#endif

namespace mirovant {

enum class Method {
  kDefault,  // n-grams where the folder has a model, else profiles
  kNgram,
  kProfile,
};

// What failed, when something did.
enum class Failure {
  kNone,
  // Opening the languages.
  kNoLanguages,      // no folder of languages found, or no mirovant.lst in it
  kCannotRead,       // a file cannot be read: the list, a profile, the model (or a sample, for a program)
  kDamaged,          // a profile or a model that is not one, or is damaged
  kUnknownLanguage,  // an item of Options::only or ignore names no language
  kNoLanguageLeft,   // no language left to score
  kBadOptions,       // options that do not go together (a prior for the profile method)
  // Identifying a text.
  kNotOpen,       // the identifier has no languages open
  kNoText,        // nothing to identify in it (no letters, or fewer than 2 bytes)
  kRunTimeError,  // the exact arithmetic of the profiles failed; legacy_code is mirovant's number for it
  kOutOfMemory,   // legacy_code kOutOfMemoryCode
};

// mirovant's run-time error number for memory that runs out (a heap
// overflow).
inline constexpr int kOutOfMemoryCode = 203;

// A failure, and a message for a person.
struct Error {
  Failure failure = Failure::kNone;
  // The run-time error number mirovant gives the same failure, where it has
  // one (kRunTimeError, kOutOfMemory; a program's file errors); else 0.
  int legacy_code = 0;
  std::string message;  // empty when nothing failed
  bool failed() const { return failure != Failure::kNone; }
};

// The number version 1.0 gave a result's status, which mirovant-id's JSON
// gives as "status": 0 when nothing failed, 1 for kNoText, 2 for kNotOpen,
// else the legacy code.
MIROVANT_API int StatusNumber(const Error& error);

// How likely each language is before its text is read, for the n-gram
// method: by how many people write it (the folder's prior.tsv, from the
// population figures of the Unicode CLDR), which on a word or two favours
// the language more people write over a smaller neighbour; or the same for
// every language.
enum class Prior {
  kDefault,  // by population where the folder has prior.tsv, else uniform
  kPopulation,
  kUniform,
};

// What Open made of the languages: ok(), or why not.
struct Status {
  Error error;
  // What Open noticed and went on without: a listed profile that is
  // missing, or one that ends early (its missing values read as 0).
  std::vector<std::string> warnings;
  bool ok() const { return !error.failed(); }
};

struct Options {
  // The folder of mirovant.lst, the profiles and the model. Empty: the
  // folder $MIROVANT_LANGUAGES names, else the installed languages, else
  // (in a build tree) the source tree's.
  std::string languages;
  Method method = Method::kDefault;
  // The n-gram method's prior. kPopulation without the folder's prior.tsv,
  // a prior.tsv that cannot be read or has a line it cannot take, and any
  // choice but kDefault for the profile method, fail Open.
  Prior prior = Prior::kDefault;
  // With the n-gram method, also the profiles' three best measures (see
  // Result::measures); the profiles are then read too.
  bool profile_measures = false;
  // The languages to score (all when empty) and those not to: names, codes
  // (ISO 639-3 or 639-1) or BCP 47 tags, in any ASCII letter case, each of
  // which must name a language; a code without a script names every script
  // of its language ("sr": Serbian in Cyrillic and in Latin).
  std::vector<std::string> only;
  std::vector<std::string> ignore;
  // Threads that read and check the languages; 0: one per processor.
  int threads = 0;
  // Texts as they are: no decoding of UTF-16 or UTF-32 (with a byte-order
  // mark), no NFC. The profile method then gives exactly mirovant's answer
  // for any bytes.
  bool raw = false;
};

struct Language {
  std::string name;  // "French"
  std::string code;  // ISO 639-3, with the script where a language has two ("srp-Latn"); "und" without one
  std::string tag;   // the shortest BCP 47 tag: "fr", "sr-Latn", "ast"
  std::string file;  // the profile file, or the model file for the n-gram method alone
};

struct Answer {
  std::string language;
  std::string code;
  std::string tag;
  double score = 0;
};

struct Result {
  Error error;                       // why the text was not identified; no failure when it was
  Method method = Method::kDefault;  // the method that answered
  // The answer; "und" when the text is not identified.
  Answer best = {"und", "und", "und", 0};
  bool reliable = false;  // whether the answer can be trusted (see the manual page)
  std::vector<Answer> candidates;  // the best languages, best first, as many as asked for
  std::size_t used_bytes = 0;      // the bytes of the text the answer is made from
  bool truncated = false;          // true: the text is longer than used_bytes
  // With Options::profile_measures beside the n-gram method, or by the
  // profile method itself: the languages of the best mean of the two
  // correlations, of the best correlation of byte codes (n = 1) and of
  // their pairs (n = 2).
  bool has_measures = false;
  Answer average, n1, n2;
  bool measures_truncated = false;  // the profiles' counts filled before the end of the text
  bool ok() const { return !error.failed(); }
};

class MIROVANT_API Identifier {
 public:
  Identifier();
  ~Identifier();
  Identifier(Identifier&&) noexcept;
  Identifier& operator=(Identifier&&) noexcept;

  // Reads the languages; an identifier already open is closed first.
  Status Open(const Options& options);
  bool is_open() const;

  // The method that answers, the folder of the languages, and the
  // languages scored, in the order of the list.
  Method method() const;
  const std::string& folder() const;
  std::vector<Language> languages() const;
  // The checksum that the n-gram model read records of its body, which
  // tells one model from another wherever its file is; 0 by the profiles.
  std::uint64_t model_checksum() const;

  // The language of one text, with up to `candidates` best languages.
  Result Identify(std::string_view text, int candidates = 3) const;
  // The languages of many texts on up to `threads` threads (0: one per
  // processor); results[i] belongs to texts[i].
  std::vector<Result> IdentifyMany(std::span<const std::string_view> texts, int threads = 0,
                                   int candidates = 3) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether an answer can be trusted (Result::reliable): a rule for each
// method, with its bars. The library marks its answers by the bars that
// ProfileReliability and NgramReliability give; other bars are for
// calibrating them.
//
// By the profiles: the text (as far as it is used) is plain (PlainText), has
// at least min_bytes bytes, its best average is at least min_score and
// leads the second language's by RequiredLead: min_lead, or
// min_lead x lead_bytes / bytes for a text shorter than lead_bytes.
struct ProfileRule {
  std::size_t min_bytes = 0;
  double min_score = 0;
  double min_lead = 0;
  double lead_bytes = 0;
};
// By n-grams: the text is plain, has at least min_bytes bytes, is in a
// script that a scored language writes, and the best language's share of
// the likelihood is at least min_share.
struct NgramRule {
  std::size_t min_bytes = 0;
  long double min_share = 0;
};
MIROVANT_API ProfileRule ProfileReliability();
MIROVANT_API NgramRule NgramReliability();
// best and second: the best two averages; bytes: the length of the text used.
MIROVANT_API bool Reliable(const ProfileRule& rule, double best, double second, std::size_t bytes, bool plain);
MIROVANT_API double RequiredLead(const ProfileRule& rule, std::size_t bytes);
MIROVANT_API bool Reliable(const NgramRule& rule, long double share, std::size_t bytes, bool script_known,
                           bool plain);
// Whether at most 1 in 100 of the bytes is a control byte (other than tab,
// line feed, form feed, carriage return) or not part of a UTF-8 character.
MIROVANT_API bool PlainText(std::string_view text);

// Results as lines of text, one a sample: the rows of mirovant-id's
// standard output (TSV or JSON Lines, see its manual page) and its
// messages, byte for byte.
enum class RowFormat { kTsv, kJson };

struct RowOptions {
  RowFormat format = RowFormat::kTsv;
  int top = 0;                 // the best candidates listed
  bool all = false;            // TSV: the profiles' measures too
  bool has_min_score = false;  // an answer scored below min_score is "und"
  double min_score = 0;
  bool reliable_only = false;  // an answer not reliable is "und"
  bool bcp47 = false;          // TSV: the BCP 47 tags in place of the ISO 639-3 codes
};

// What a row names: a file (line 0), or a line (from 1) of the file named,
// if any. record: the row is a JSON object read back, whose own members
// (as written, without those of the answer: RowMembers) come first.
struct RowSample {
  std::string_view name;
  std::size_t line = 0;
  bool record = false;
  std::string_view members;
};

// Appends the sample's line, ending in a line feed. method: the
// identifier's (Identifier::method()), which says the columns of the
// profiles' measures (by n-grams their best average too).
MIROVANT_API void AppendRow(const Result& result, Method method, const RowSample& sample,
                            const RowOptions& options, std::string& out);
// The names of the members a JSON row of an answer has.
MIROVANT_API std::span<const std::string_view> RowMembers();
// What to say of a sample that failed or was cut, without a line end;
// empty for any other.
MIROVANT_API std::string RowDiagnostic(const Result& result, const RowSample& sample);
// A score as the rows give it, as mirovant writes its numbers: five
// decimals ("0.98765"), or from 10^36 up 18 digits in scientific form.
MIROVANT_API void AppendScore(double score, std::string& out);

// The library's version, "1.0".
MIROVANT_API const char* Version();

}  // namespace mirovant
