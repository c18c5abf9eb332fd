// The command line of mirovant-id.
//
// Errors are values: bad usage is false with a message.
#pragma once

#include <string>
#include <vector>

#include "mirovant/mirovant.h"

namespace mirovant::id {

enum class Format { kTsv, kJson };
// The code of a language in TSV: ISO 639-3 ("srp-Latn") or the shortest
// BCP 47 tag ("sr-Latn").
enum class Codes { kIso639_3, kBcp47 };

struct Options {
  // What the languages are opened with: --languages DIR (empty when not
  // given), --method (kDefault: n-grams where the folder has a model),
  // --prior (kDefault: population where the folder has prior.tsv), --only
  // and --ignore (names or codes), --raw (no decoding, no NFC),
  // -j N (threads; 0: one per processor, for the samples too) and --all
  // (profile_measures: the profiles' measures in the rows too).
  mirovant::Options open;
  bool lines = false;         // --lines: every input line is a sample
  bool jsonl = false;         // --jsonl: every line a JSON object, written back with the answer
  std::string text_field = "text";  // --text-field: the member of the text
  Format format = Format::kTsv;
  Codes codes = Codes::kIso639_3;   // --codes
  int top = 0;                      // --top K: the K best candidates
  bool has_min_score = false;       // --min-score S
  double min_score = 0;
  bool reliable_only = false;       // --reliable-only
  bool help = false;
  bool version = false;
  bool list_languages = false;
  std::vector<std::string> inputs;  // files; "-" is standard input
  std::string files_from;           // --files-from LIST; "-" is standard input
  bool null = false;                // -0, --null: the names of LIST end with NUL
};

// Parses the arguments after the program name. Options and files may come
// in any order; "--" ends the options. False, with a message, on bad usage.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The text of --help.
const char* HelpText();

}  // namespace mirovant::id
