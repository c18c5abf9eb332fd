#include "id/result.h"

#include <algorithm>
#include <cstring>

#include "textio/number_text.h"
#include "textio/system_error.h"
#include "textio/utf8.h"

namespace mirovant::id {

namespace {

// A score as mirovant prints it, without the field's padding. Every score
// is a Real, which a double holds exactly.
void AppendScore(double value, std::string& out) {
  char text[kRealTextCapacity];
  int length = FormatReal(static_cast<long double>(value), 5, text);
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

void AppendJsonAnswer(std::string_view language, std::string_view code, std::string_view tag, double score,
                      std::string& out) {
  out += "\"language\": ";
  AppendJsonString(language, out);
  out += ", \"code\": ";
  AppendJsonString(code, out);
  out += ", \"tag\": ";
  AppendJsonString(tag, out);
  out += ", \"score\": ";
  AppendScore(score, out);
}

std::string SampleLabel(const SampleResult& r) {
  if (r.line == 0) return r.name;
  return r.name.empty() ? "line " + std::to_string(r.line) : r.name + ":" + std::to_string(r.line);
}

}  // namespace

void FailToRead(int error, SampleResult& result) {
  result.answer = Result{};
  result.answer.error = {Failure::kCannotRead, FileErrorCode(error, FileAction::kOpen, result.name),
                         std::strerror(error)};
}

namespace {

void AppendTsvAnswer(std::string_view language, double score, std::string& out) {
  out += '\t';
  AppendTsv(language, out);
  out += '\t';
  AppendScore(score, out);
}

void AppendJsonMeasure(const char* key, const Answer& a, std::string& out) {
  out += ", \"";
  out += key;
  out += "\": {";
  AppendJsonAnswer(a.language, a.code, a.tag, a.score, out);
  out += "}";
}

}  // namespace

void AppendResult(const SampleResult& sample, const Options& options, Method method, std::string& out) {
  const Result& r = sample.answer;
  const bool by_ngram = method == Method::kNgram;
  // The answer, or "und" where it falls below the bar asked for (a sample
  // not identified is "und" already).
  const bool undetermined = (options.has_min_score && r.best.score < options.min_score) ||
                            (options.reliable_only && !r.reliable);
  auto shown_as = [&](std::string_view value) { return undetermined ? std::string_view("und") : value; };
  const std::string_view answer_name = shown_as(r.best.language);
  const std::string_view answer_code = shown_as(r.best.code);
  const std::string_view answer_tag = shown_as(r.best.tag);
  const std::size_t shown = std::min(r.candidates.size(), static_cast<std::size_t>(options.top));
  const bool bcp47 = options.codes == Codes::kBcp47;

  if (options.format == Format::kJson) {
    // A --jsonl record: its own members, then the answer's, each of which
    // is written with the ", " before it; without members of its own the
    // first one's goes.
    if (sample.record) {
      out += '{';
      out += sample.members;
    } else {
      AppendJsonSample(sample, out);
    }
    const std::size_t first = out.size();
    out += ", ";
    AppendJsonAnswer(answer_name, answer_code, answer_tag, r.best.score, out);
    out += r.reliable ? ", \"reliable\": true" : ", \"reliable\": false";
    out += by_ngram ? ", \"method\": \"ngram\"" : ", \"method\": \"profile\"";
    if (sample.failed()) {
      out += ", \"error\": ";
      AppendJsonString(r.error.message, out);
      out += ", \"status\": " + std::to_string(StatusNumber(r.error));
    } else {
      if (r.has_measures) {
        if (by_ngram) AppendJsonMeasure("average", r.average, out);
        AppendJsonMeasure("n1", r.n1, out);
        AppendJsonMeasure("n2", r.n2, out);
      }
      if (options.top > 0) {
        out += ", \"candidates\": [";
        for (std::size_t k = 0; k < shown; ++k) {
          const Answer& c = r.candidates[k];
          out += k == 0 ? "{" : ", {";
          AppendJsonAnswer(c.language, c.code, c.tag, c.score, out);
          out += "}";
        }
        out += "]";
      }
      if (r.truncated) out += ", \"truncated\": true, \"used_bytes\": " + std::to_string(r.used_bytes);
    }
    out += "}\n";
    if (sample.record && sample.members.empty()) out.erase(first, 2);
    return;
  }

  // TSV: the same columns for every sample, "und" and 0 where there is no
  // answer.
  if (sample.line != 0) {
    if (!sample.name.empty()) {
      AppendTsv(sample.name, out);
      out += ':';
    }
    out += std::to_string(sample.line);
  } else {
    AppendTsv(sample.name, out);
  }
  AppendTsvAnswer(answer_name, r.best.score, out);
  if (options.open.profile_measures) {
    const Answer none{"und", "und", "und", 0};
    const bool measured = r.has_measures;
    if (by_ngram) AppendTsvAnswer(measured ? r.average.language : none.language, r.average.score, out);
    AppendTsvAnswer(measured ? r.n1.language : none.language, r.n1.score, out);
    AppendTsvAnswer(measured ? r.n2.language : none.language, r.n2.score, out);
  }
  out += '\t';
  AppendTsv(bcp47 ? answer_tag : answer_code, out);
  out += r.reliable ? "\treliable" : "\tunreliable";
  for (std::size_t k = 0; k < shown; ++k) {
    const Answer& c = r.candidates[k];
    out += '\t';
    AppendTsv(c.language, out);
    out += '\t';
    AppendTsv(bcp47 ? c.tag : c.code, out);
    out += '\t';
    AppendScore(c.score, out);
  }
  if (r.truncated) out += "\ttruncated:" + std::to_string(r.used_bytes);
  out += '\n';
}

std::span<const std::string_view> AnswerMembers() {
  static constexpr std::string_view kMembers[] = {"language", "code", "tag", "score", "reliable", "method",
                                                  "average", "n1", "n2", "candidates", "truncated",
                                                  "used_bytes", "error", "status"};
  return kMembers;
}

std::string Diagnostic(const SampleResult& sample) {
  const Result& r = sample.answer;
  if (sample.failed()) return SampleLabel(sample) + ": " + r.error.message;
  if (r.truncated)
    return SampleLabel(sample) +
           (r.method == Method::kNgram ? ": longer than the n-grams read" : ": too large for the counts") +
           "; identified from its first " + std::to_string(r.used_bytes) + " bytes";
  return {};
}

}  // namespace mirovant::id
