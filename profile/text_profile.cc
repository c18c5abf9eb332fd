// The profile of a text held in memory, with the data series kept in memory
// instead of a data-series file.
#include "profile/profile.h"

namespace mirovant {

TextOutcome ProfileOfText(std::string_view text, SampleProfile& profile, std::vector<std::uint8_t>& series) {
  series.clear();
  DataSeries counts(profile);
  TextOutcome outcome;
  outcome.used_bytes = text.size();
  // The text up to its last blank point, for a cut.
  std::size_t bytes_to_last_blank = 0;
  std::size_t points_to_last_blank = 0;

  int refused = -1;  // the point whose count was full
  for (std::size_t i = 0; i < text.size(); ++i) {
    int point = counts.PointOf(static_cast<std::uint8_t>(text[i]));
    if (point < 0) continue;
    if (!counts.Count(static_cast<std::uint8_t>(point))) {
      refused = point;
      outcome.used_bytes = i;
      break;
    }
    series.push_back(static_cast<std::uint8_t>(point));
    if (point == kBlankPoint) {
      bytes_to_last_blank = i + 1;
      points_to_last_blank = series.size();
    }
  }
  if (refused < 0) {
    if (int point = counts.ClosingPoint(); point >= 0) {
      if (counts.Count(kBlankPoint)) {
        series.push_back(kBlankPoint);
      } else {
        refused = point;
      }
    }
  }

  if (refused >= 0) {
    outcome.status = TextStatus::kCut;
    bool ends_blank = series.back() == kBlankPoint;
    if (refused != kBlankPoint && ends_blank) {
      // The bytes before the refused one end in a blank point.
    } else if (refused != kBlankPoint && counts.Count(kBlankPoint)) {
      series.push_back(kBlankPoint);  // their closing blank
    } else {
      // No closing blank fits: back to the last blank point, and its counts.
      series.resize(points_to_last_blank);
      outcome.used_bytes = bytes_to_last_blank;
      DataSeries recount(profile);
      for (std::uint8_t point : series) recount.Count(point);
    }
  }

  if (profile.PointCount < kShortestSeries) {
    outcome.status = TextStatus::kTooShort;
    return outcome;
  }
  outcome.error = ProfileOfSeries(series, profile);
  return outcome;
}

}  // namespace mirovant
