// The lines of results that mirovant-id writes and the Python module gives:
// a TSV writer and a JSON Lines writer over one Result, and the message of
// a sample that failed or was cut.
#include <algorithm>
#include <string>

#include "core/number_text.h"
#include "core/utf8.h"
#include "mirovant/mirovant.h"

namespace mirovant {

namespace {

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

// What a row shows of its answer: the answer, or "und" where it falls
// below the bar asked for (a sample not identified is "und" already), with
// the score 0 and unreliable, as a sample without an answer has them.
struct Shown {
  std::string_view language, code, tag;
  double score;
  bool reliable;
  std::size_t candidates;  // how many of them the row lists
};

Shown ShownOf(const Result& r, const RowOptions& options) {
  const bool undetermined =
      (options.has_min_score && r.best.score < options.min_score) || (options.reliable_only && !r.reliable);
  const std::size_t listed = std::min(r.candidates.size(), static_cast<std::size_t>(std::max(options.top, 0)));
  if (undetermined) return {"und", "und", "und", 0, false, listed};
  return {r.best.language, r.best.code, r.best.tag, r.best.score, r.reliable, listed};
}

void AppendJsonSample(const RowSample& sample, std::string& out) {
  out += "{\"sample\": ";
  if (sample.line != 0) {
    out += std::to_string(sample.line);
    if (!sample.name.empty()) {
      out += ", \"file\": ";
      AppendJsonString(sample.name, out);
    }
  } else {
    AppendJsonString(sample.name, out);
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

void AppendJsonMeasure(const char* key, const Answer& a, std::string& out) {
  out += ", \"";
  out += key;
  out += "\": {";
  AppendJsonAnswer(a.language, a.code, a.tag, a.score, out);
  out += "}";
}

void AppendJsonRow(const Result& r, Method method, const RowSample& sample, const RowOptions& options,
                   std::string& out) {
  const Shown shown = ShownOf(r, options);
  const bool by_ngram = method == Method::kNgram;
  // A record written back: its own members, then the answer's, each of
  // which is written with the ", " before it; without members of its own
  // the first one's goes.
  if (sample.record) {
    out += '{';
    out += sample.members;
  } else {
    AppendJsonSample(sample, out);
  }
  const std::size_t first = out.size();
  out += ", ";
  AppendJsonAnswer(shown.language, shown.code, shown.tag, shown.score, out);
  out += shown.reliable ? ", \"reliable\": true" : ", \"reliable\": false";
  out += by_ngram ? ", \"method\": \"ngram\"" : ", \"method\": \"profile\"";
  if (!r.ok()) {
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
      for (std::size_t k = 0; k < shown.candidates; ++k) {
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
}

void AppendTsvAnswer(std::string_view language, double score, std::string& out) {
  out += '\t';
  AppendTsv(language, out);
  out += '\t';
  AppendScore(score, out);
}

// The same columns for every sample, "und" and 0 where there is no answer.
void AppendTsvRow(const Result& r, Method method, const RowSample& sample, const RowOptions& options,
                  std::string& out) {
  const Shown shown = ShownOf(r, options);
  if (sample.line != 0) {
    if (!sample.name.empty()) {
      AppendTsv(sample.name, out);
      out += ':';
    }
    out += std::to_string(sample.line);
  } else {
    AppendTsv(sample.name, out);
  }
  AppendTsvAnswer(shown.language, shown.score, out);
  if (options.all) {
    auto measured = [&](const Answer& a) { return r.has_measures ? std::string_view(a.language) : "und"; };
    if (method == Method::kNgram) AppendTsvAnswer(measured(r.average), r.average.score, out);
    AppendTsvAnswer(measured(r.n1), r.n1.score, out);
    AppendTsvAnswer(measured(r.n2), r.n2.score, out);
  }
  out += '\t';
  AppendTsv(options.bcp47 ? shown.tag : shown.code, out);
  out += shown.reliable ? "\treliable" : "\tunreliable";
  for (std::size_t k = 0; k < shown.candidates; ++k) {
    const Answer& c = r.candidates[k];
    out += '\t';
    AppendTsv(c.language, out);
    out += '\t';
    AppendTsv(options.bcp47 ? c.tag : c.code, out);
    out += '\t';
    AppendScore(c.score, out);
  }
  if (r.truncated) out += "\ttruncated:" + std::to_string(r.used_bytes);
  out += '\n';
}

std::string SampleLabel(const RowSample& sample) {
  std::string name(sample.name);
  if (sample.line == 0) return name;
  return name.empty() ? "line " + std::to_string(sample.line) : name + ":" + std::to_string(sample.line);
}

}  // namespace

void AppendScore(double score, std::string& out) {
  // Every score is a Real, which a double holds exactly.
  char text[kRealTextCapacity];
  int length = FormatReal(static_cast<long double>(score), 5, text);
  int start = text[0] == ' ' ? 1 : 0;  // the scientific form's blank
  out.append(text + start, static_cast<std::size_t>(length - start));
}

void AppendRow(const Result& result, Method method, const RowSample& sample, const RowOptions& options,
               std::string& out) {
  if (options.format == RowFormat::kJson) return AppendJsonRow(result, method, sample, options, out);
  AppendTsvRow(result, method, sample, options, out);
}

std::span<const std::string_view> RowMembers() {
  static constexpr std::string_view kMembers[] = {"language", "code", "tag", "score", "reliable", "method",
                                                  "average", "n1", "n2", "candidates", "truncated",
                                                  "used_bytes", "error", "status"};
  return kMembers;
}

std::string RowDiagnostic(const Result& r, const RowSample& sample) {
  if (!r.ok()) return SampleLabel(sample) + ": " + r.error.message;
  if (r.truncated)
    return SampleLabel(sample) +
           (r.method == Method::kNgram ? ": longer than the n-grams read" : ": too large for the counts") +
           "; identified from its first " + std::to_string(r.used_bytes) + " bytes";
  return {};
}

}  // namespace mirovant
