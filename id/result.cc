#include "id/result.h"

#include <algorithm>
#include <cstring>

#include "profile/profile.h"
#include "textio/number_text.h"
#include "textio/system_error.h"

namespace mirovant::id {

namespace {

constexpr int kNoText = 1;

// The reliability rule's bars, calibrated with tools/reliability on held-out
// text of every shipped language (see the README): the text used, the best
// average, and its lead over the second language's, which a text shorter
// than kLeadBytes must exceed in proportion.
constexpr std::size_t kReliableBytes = 25;
constexpr double kReliableScore = 0.52;
constexpr double kReliableLead = 0.012;
constexpr double kLeadBytes = 250;
// An answer by n-grams: the share of the likelihood its language needs.
constexpr long double kNgramReliableShare = 0.99L;
// A text is plain when at most 1 in kPlainShare of its bytes is a control
// byte (other than tab, line feed, form feed, carriage return) or not part
// of a UTF-8 character: the profiles are of UTF-8 text.
constexpr std::size_t kPlainShare = 100;

// A score as mirovant prints it, without the field's padding.
void AppendScore(Real value, std::string& out) {
  char text[kRealTextCapacity];
  int length = FormatReal(value, 5, text);
  int start = text[0] == ' ' ? 1 : 0;  // the scientific form's blank
  out.append(text + start, static_cast<std::size_t>(length - start));
}

// A TSV field: tab, line end and backslash escaped.
void AppendTsv(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) >> 6) != 2) return 0;
  if (length == 2 && c < 0xC2) return 0;                         // overlong
  if (length == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;  // overlong
  if (length == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0; // surrogate
  if (length == 4 && c == 0xF0 && byte(i + 1) < 0x90) return 0;  // overlong
  if (length == 4 && (c > 0xF4 || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
  return length;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
}

void AppendJsonSample(const SampleResult& r, std::string& out) {
  out += "{\"sample\": ";
  if (r.line != 0) {
    out += std::to_string(r.line);
    if (!r.name.empty()) {
      out += ", \"file\": ";
      AppendJsonString(r.name, out);
    }
  } else {
    AppendJsonString(r.name, out);
  }
}

void AppendJsonAnswer(std::string_view language, std::string_view code, Real score, std::string& out) {
  out += "\"language\": ";
  AppendJsonString(language, out);
  out += ", \"code\": ";
  AppendJsonString(code, out);
  out += ", \"score\": ";
  AppendScore(score, out);
}

std::string SampleLabel(const SampleResult& r) {
  if (r.line == 0) return r.name;
  return r.name.empty() ? "line " + std::to_string(r.line) : r.name + ":" + std::to_string(r.line);
}

}  // namespace

namespace {

// The profiles' answer for one text; false, with the failure in result.
bool IdentifyByProfiles(std::string_view text, const LanguageSet& set, int candidates, Workspace& work,
                        SampleResult& result) {
  TextOutcome outcome = ProfileOfText(text, work.profile, work.series);
  if (outcome.status == TextStatus::kTooShort) {
    result.failed = true;
    result.status = kNoText;
    result.error = "no text to identify (fewer than 2 data points)";
    return false;
  }
  result.cut = result.profile_cut = outcome.status == TextStatus::kCut;
  result.used_bytes = outcome.used_bytes;
  IndexSample(work.profile, work.index);
  result.best.Reset();
  work.ranking.capacity = std::max(candidates, 2);
  work.ranking.count = 0;
  int failed = 0;
  if (int code = ScoreAll(work.index, set.indexes.data(), static_cast<int>(set.indexes.size()), set.names,
                          result.best, work.ranking, failed);
      code != 0) {
    result.failed = true;
    result.status = code;
    result.error = "run-time error " + std::to_string(code) + " against the profile " +
                   set.languages[static_cast<std::size_t>(failed)].path;
    return false;
  }
  result.candidates.assign(work.ranking.top, work.ranking.top + work.ranking.count);
  double best = result.candidates.empty() ? 0 : static_cast<double>(result.candidates[0].average);
  double second = result.candidates.size() < 2 ? 0 : static_cast<double>(result.candidates[1].average);
  result.reliable = Reliable(best, second, outcome.used_bytes, PlainText(text.substr(0, outcome.used_bytes)));
  return true;
}

}  // namespace

void IdentifyTexts(std::span<const std::string_view> texts, const Engines& engines, int candidates, Workspace& work,
                   std::span<SampleResult> results) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SampleResult& result = results[i];
    if (engines.profiles != nullptr && !IdentifyByProfiles(texts[i], *engines.profiles, candidates, work, result))
      continue;
    if (engines.ngram == nullptr) continue;
    ngram::Identify(engines.ngram->model, texts[i], engines.ngram->allowed, candidates, work.ngram, result.ngram);
    if (!result.ngram.identified) {
      result.failed = true;
      result.status = kNoText;
      result.error = "no text to identify (no letters)";
      continue;
    }
    result.cut = result.ngram.used_bytes < texts[i].size();
    result.used_bytes = result.ngram.used_bytes;
    result.reliable = NgramReliable(result.ngram, PlainText(texts[i].substr(0, result.used_bytes)));
  }
}

bool PlainText(std::string_view text) {
  std::size_t odd = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = Utf8Length(text, i);
    if (length == 0 || (c < 32 && c != '\t' && c != '\n' && c != '\f' && c != '\r')) ++odd;
    i += length == 0 ? 1 : length;
  }
  return odd * kPlainShare <= text.size();
}

bool NgramReliable(const ngram::Answer& answer, bool plain) {
  if (!plain || !answer.script_known || answer.used_bytes < kReliableBytes || answer.candidates.empty()) return false;
  return answer.candidates[0].probability >= kNgramReliableShare;
}

bool Reliable(double best, double second, std::size_t bytes, bool plain) {
  if (!plain || bytes < kReliableBytes || best < kReliableScore) return false;
  double lead = kReliableLead * (static_cast<double>(bytes) < kLeadBytes ? kLeadBytes / static_cast<double>(bytes) : 1);
  return best - second >= lead;
}

void FailToRead(int error, SampleResult& result) {
  result.failed = true;
  result.status = FileErrorCode(error, FileAction::kOpen, result.name);
  result.error = std::strerror(error);
}

namespace {

// The answer of a result: the language, its code and score, by the method
// that answers.
struct Named {
  std::string_view language;
  std::string_view code;
  Real score;
};

Real ScoreOf(long double probability) {
  Real stored;
  TryStore(probability, stored);  // a share in [0, 1] always fits
  return stored;
}

Named NgramCandidate(const NgramSet& set, const ngram::Candidate& c) {
  ngram::ModelLanguage language = set.model.language(c.language);
  return {language.name, language.code, ScoreOf(c.probability)};
}

void AppendTsvAnswer(std::string_view language, Real score, std::string& out) {
  out += '\t';
  AppendTsv(language, out);
  out += '\t';
  AppendScore(score, out);
}

}  // namespace

void AppendResult(const SampleResult& r, const Options& options, const Engines& engines, std::string& out) {
  const BestResults& b = r.best;
  const bool by_ngram = engines.ngram != nullptr;
  const LanguageSet* profiles = engines.profiles;
  auto profile_code = [&](std::string_view name) -> std::string_view { return CodeOf(*profiles, name); };

  // The answer and the candidates of the method that answers.
  std::vector<Named> ranked;
  if (!r.failed) {
    if (by_ngram) {
      for (const ngram::Candidate& c : r.ngram.candidates) ranked.push_back(NgramCandidate(*engines.ngram, c));
    } else {
      for (const Ranking::Entry& e : r.candidates) {
        const Language& language = profiles->languages[static_cast<std::size_t>(e.language)];
        ranked.push_back({language.name, language.code, e.average});
      }
    }
  }
  Named answer{};
  if (by_ngram && !ranked.empty()) answer = ranked[0];
  if (!by_ngram && !r.failed) answer = {b.BestLanguage3.view(), profile_code(b.BestLanguage3.view()), b.BestAverage};
  // The answer, or "und" where it falls below the bar asked for.
  const bool undetermined = (options.has_min_score && static_cast<double>(answer.score) < options.min_score) ||
                            (options.reliable_only && !r.reliable);
  const std::string_view answer_name = undetermined ? std::string_view("und") : answer.language;
  const std::string_view answer_code = undetermined ? std::string_view("und") : answer.code;
  const std::size_t shown = std::min(ranked.size(), static_cast<std::size_t>(options.top));
  const bool profile_measures = profiles != nullptr && (!by_ngram || options.all);

  if (options.format == Format::kJson) {
    AppendJsonSample(r, out);
    if (r.failed) {
      out += ", \"error\": ";
      AppendJsonString(r.error, out);
      out += ", \"status\": " + std::to_string(r.status) + "}\n";
      return;
    }
    out += ", ";
    AppendJsonAnswer(answer_name, answer_code, answer.score, out);
    out += r.reliable ? ", \"reliable\": true" : ", \"reliable\": false";
    out += by_ngram ? ", \"method\": \"ngram\"" : ", \"method\": \"profile\"";
    if (profile_measures) {
      if (by_ngram) {
        out += ", \"average\": {";
        AppendJsonAnswer(b.BestLanguage3, profile_code(b.BestLanguage3.view()), b.BestAverage, out);
        out += "}";
      }
      out += ", \"n1\": {";
      AppendJsonAnswer(b.BestLanguage1, profile_code(b.BestLanguage1.view()), b.BestCorrelation1, out);
      out += "}, \"n2\": {";
      AppendJsonAnswer(b.BestLanguage2, profile_code(b.BestLanguage2.view()), b.BestCorrelation2, out);
      out += "}";
    }
    if (options.top > 0) {
      out += ", \"candidates\": [";
      for (std::size_t k = 0; k < shown; ++k) {
        out += k == 0 ? "{" : ", {";
        AppendJsonAnswer(ranked[k].language, ranked[k].code, ranked[k].score, out);
        out += "}";
      }
      out += "]";
    }
    if (r.cut) out += ", \"truncated\": true, \"used_bytes\": " + std::to_string(r.used_bytes);
    out += "}\n";
    return;
  }
  if (r.failed) return;
  if (r.line != 0) {
    if (!r.name.empty()) {
      AppendTsv(r.name, out);
      out += ':';
    }
    out += std::to_string(r.line);
  } else {
    AppendTsv(r.name, out);
  }
  AppendTsvAnswer(answer_name, answer.score, out);
  if (options.all) {
    if (by_ngram && profile_measures) AppendTsvAnswer(b.BestLanguage3, b.BestAverage, out);
    if (profile_measures) {
      AppendTsvAnswer(b.BestLanguage1, b.BestCorrelation1, out);
      AppendTsvAnswer(b.BestLanguage2, b.BestCorrelation2, out);
    }
    out += '\t';
    AppendTsv(answer_code, out);
    out += r.reliable ? "\treliable" : "\tunreliable";
  }
  for (std::size_t k = 0; k < shown; ++k) {
    out += '\t';
    AppendTsv(ranked[k].language, out);
    out += '\t';
    AppendTsv(ranked[k].code, out);
    out += '\t';
    AppendScore(ranked[k].score, out);
  }
  if (r.cut) out += "\ttruncated:" + std::to_string(r.used_bytes);
  out += '\n';
}

std::string Diagnostic(const SampleResult& r) {
  if (r.failed) return SampleLabel(r) + ": " + r.error;
  if (r.cut)
    return SampleLabel(r) + (r.ngram.identified ? ": longer than the n-grams read" : ": too large for the counts") +
           "; identified from its first " + std::to_string(r.used_bytes) + " bytes";
  return {};
}

}  // namespace mirovant::id
