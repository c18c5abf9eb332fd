// Helpers shared by the sample-profiling tests: data-series text, line
// splitting, and a deterministic sample with more than 30 distinct codes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "profile/tables.h"
#include "support/program.h"
#include "support/real_model.h"
#include "support/report.h"

namespace mirovant::test {

// A data-series file: each code right-aligned in 3 characters, CR LF after each.
inline std::string SeriesText(const std::vector<std::uint8_t>& codes) {
  std::string text;
  char line[8];
  for (std::uint8_t c : codes) {
    std::snprintf(line, sizeof line, "%3d\r\n", c);
    text += line;
  }
  return text;
}

// The lines of a text whose every line ends with CR LF; a text that does
// not end with CR LF gets a last element "<no line end>".
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start != text.size()) lines.push_back("<no line end>");
  return lines;
}

// num / den in fixed notation with the given decimals, the last one rounded
// half up, by exact integer arithmetic (num >= 0, den > 0, small operands).
inline std::string FixedQuotient(long long num, long long den, int decimals, int width) {
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  long long q = (2 * num * scale + den) / (2 * den);
  std::string text = std::to_string(q / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(q % scale);
    text.push_back('.');
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text.append(fraction);
  }
  if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// The codes of the mixed sample in order of their planned counts: index i
// gets 100 - 2i occurrences, except that indices 5 and 6 share one count and
// indices 28 and 29 share another. In each tied pair the higher code comes
// first here, so only the ascending-code tie rule puts it second.
inline constexpr std::array<std::uint8_t, 40> kMixedCodes = {
    'E', 'T', 'A', 'O', 'I', 233, 'N', 'S', 'H', 'R', 'D', 'L', 195, 'C',
    'U', 'M', 'W', 'F', 'G', 'Y', 'P', 'B', 'V', 'K', 169, 'J', 'X', 'Q',
    127, 'Z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

// A sample of 40 distinct non-blank codes shuffled with a fixed seed and cut
// into words of 3 to 7 characters, one blank after each word. It starts with
// a letter, has no two blanks together and ends with one blank, so its data
// series is its bytes unchanged. The blank is the most frequent code (rank
// 1), the letter of index i has rank i + 2: 127 and 'Z' tie at ranks 30/31.
inline std::vector<std::uint8_t> MixedSeries() {
  std::vector<std::uint8_t> letters;
  for (std::size_t i = 0; i < kMixedCodes.size(); ++i) {
    int count = 100 - 2 * static_cast<int>(i);
    if (i == 6) count = 100 - 2 * 5;
    if (i == 29) count = 100 - 2 * 28;
    letters.insert(letters.end(), static_cast<std::size_t>(count), kMixedCodes[i]);
  }
  std::uint32_t state = 12345;
  for (std::size_t i = letters.size() - 1; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    std::size_t j = (state >> 8) % (i + 1);
    std::swap(letters[i], letters[j]);
  }
  std::vector<std::uint8_t> series;
  std::size_t word = 0;
  for (std::size_t i = 0; i < letters.size();) {
    std::size_t length = 3 + word++ % 5;
    for (std::size_t k = 0; k < length && i < letters.size(); ++k) series.push_back(letters[i++]);
    series.push_back(' ');
  }
  return series;
}

// Writes the series to path + ".dat" and sets the profile's OccurrenceCount
// and PointCount as a data-series pass over it leaves them.
inline void LoadSeries(const std::string& path, const std::vector<std::uint8_t>& series, SampleProfile& profile) {
  WriteFile(path + ".dat", SeriesText(series));
  profile.OccurrenceCount.fill(0);
  for (std::uint8_t c : series) ++profile.OccurrenceCount[c];
  profile.PointCount = static_cast<std::int32_t>(series.size());
}

}  // namespace mirovant::test
