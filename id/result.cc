#include "id/result.h"

#include <cstring>

#include "profile/profile.h"
#include "textio/number_text.h"
#include "textio/system_error.h"

namespace mirovant::id {

namespace {

constexpr int kNoText = 1;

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

void AppendJsonAnswer(std::string_view language, Real score, std::string& out) {
  out += "\"language\": ";
  AppendJsonString(language, out);
  out += ", \"score\": ";
  AppendScore(score, out);
}

std::string SampleLabel(const SampleResult& r) {
  if (r.line == 0) return r.name;
  return r.name.empty() ? "line " + std::to_string(r.line) : r.name + ":" + std::to_string(r.line);
}

}  // namespace

void IdentifyTexts(std::span<const std::string_view> texts, const LanguageSet& set, Workspace& work,
                   std::span<SampleResult> results) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SampleResult& result = results[i];
    TextOutcome outcome = ProfileOfText(texts[i], work.profile, work.series);
    if (outcome.status == TextStatus::kTooShort) {
      result.failed = true;
      result.status = kNoText;
      result.error = "no text to identify (fewer than 2 data points)";
      continue;
    }
    result.cut = outcome.status == TextStatus::kCut;
    result.used_bytes = outcome.used_bytes;
    IndexSample(work.profile, work.index);
    result.best.Reset();
    int failed = 0;
    if (int code = ScoreAll(work.index, set.indexes.data(), static_cast<int>(set.indexes.size()), set.names,
                            result.best, failed);
        code != 0) {
      result.failed = true;
      result.status = code;
      result.error = "run-time error " + std::to_string(code) + " against the profile " +
                     set.languages[static_cast<std::size_t>(failed)].path;
    }
  }
}

void FailToRead(int error, SampleResult& result) {
  result.failed = true;
  result.status = FileErrorCode(error, FileAction::kOpen, result.name);
  result.error = std::strerror(error);
}

void AppendResult(const SampleResult& r, const Options& options, std::string& out) {
  const BestResults& b = r.best;
  if (options.format == Format::kJson) {
    AppendJsonSample(r, out);
    if (r.failed) {
      out += ", \"error\": ";
      AppendJsonString(r.error, out);
      out += ", \"status\": " + std::to_string(r.status) + "}\n";
      return;
    }
    out += ", ";
    AppendJsonAnswer(b.BestLanguage3, b.BestAverage, out);
    out += ", \"n1\": {";
    AppendJsonAnswer(b.BestLanguage1, b.BestCorrelation1, out);
    out += "}, \"n2\": {";
    AppendJsonAnswer(b.BestLanguage2, b.BestCorrelation2, out);
    out += "}";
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
  out += '\t';
  AppendTsv(b.BestLanguage3, out);
  out += '\t';
  AppendScore(b.BestAverage, out);
  if (options.all) {
    out += '\t';
    AppendTsv(b.BestLanguage1, out);
    out += '\t';
    AppendScore(b.BestCorrelation1, out);
    out += '\t';
    AppendTsv(b.BestLanguage2, out);
    out += '\t';
    AppendScore(b.BestCorrelation2, out);
  }
  if (r.cut) out += "\ttruncated:" + std::to_string(r.used_bytes);
  out += '\n';
}

std::string Diagnostic(const SampleResult& r) {
  if (r.failed) return SampleLabel(r) + ": " + r.error;
  if (r.cut)
    return SampleLabel(r) + ": too large for the counts; identified from its first " + std::to_string(r.used_bytes) +
           " bytes";
  return {};
}

}  // namespace mirovant::id
