// Sample profiling: data series, clip function, statistics, and a profile
// file held in memory (the files on disk: driver/profile_file.h).
//
// Errors are values: a series that is too short or a count that is full is
// a value the caller handles; a value that cannot be stored or a profile
// that cannot be read is a run-time error number returned. Nothing here
// ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "profile/tables.h"

namespace mirovant {

inline constexpr std::uint8_t kBlankPoint = 32;
inline constexpr std::uint16_t kCountLimit = 65535;
inline constexpr std::int32_t kShortestSeries = 2;

// The making of a data series, one byte of the sample at a time: every byte
// below 32 counts as a blank, the blanks before the first other byte are
// dropped, each later run of blanks becomes one point 32, and the series
// ends with exactly one 32.
class DataSeries {
 public:
  // Sets the counts and the number of points of profile to 0.
  explicit DataSeries(SampleProfile& profile);

  // The data point the next byte of the sample makes, or -1 for none.
  int PointOf(std::uint8_t byte) {
    if (byte > kBlankPoint) {
      after_blank_ = false;
      return byte;
    }
    if (after_blank_) return -1;
    after_blank_ = true;
    return kBlankPoint;
  }

  // The point that ends the series after the sample's last byte, or -1.
  int ClosingPoint() {
    if (after_blank_) return -1;
    after_blank_ = true;
    return kBlankPoint;
  }

  // Counts a point in OccurrenceCount and PointCount; false, with nothing
  // changed, when its count is 65535 already.
  bool Count(std::uint8_t point) {
    std::uint16_t& count = profile_.OccurrenceCount[point];
    if (count == kCountLimit) return false;
    ++count;
    ++profile_.PointCount;
    return true;
  }

 private:
  SampleProfile& profile_;
  bool after_blank_ = true;
};

// Ranks the codes 32..255 by descending count (stable, ties by code), fills
// RankedCodes and Clip, and reorders OccurrenceCount in step.
void BuildClipFunction(SampleProfile& profile);

// How far the profile of a text reads it, as the text comes in pieces:
// Take gives true from the piece that holds the first byte whose point a
// count refuses. ProfileOfText then gives every text that begins with the
// bytes taken the same profile, which reads none of the bytes after them.
class ProfileReach {
 public:
  // scratch is working space; its counts are set to 0.
  explicit ProfileReach(SampleProfile& scratch) : counts_(scratch) {}
  bool Take(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && !refused_; ++i) {
      int point = counts_.PointOf(static_cast<std::uint8_t>(bytes[i]));
      refused_ = point >= 0 && !counts_.Count(static_cast<std::uint8_t>(point));
    }
    return refused_;
  }

 private:
  DataSeries counts_;
  bool refused_ = false;
};

// The working state of the statistics pass over a data series.
struct SeriesSums {
  std::uint16_t PairCount[SlotCount + 1][SlotCount + 1] = {};
  std::uint8_t Window[MaxDimension] = {};  // Window[0] is the earlier point
  // Whole numbers below 2^40 (at most 224 x 65535 points of at most 255),
  // which a Real holds exactly: storing each partial sum as a Real would
  // give the same values, so they are kept as integers and stored once.
  std::uint64_t ValueSum = 0;
  std::uint64_t SquareSum = 0;
};

// Adds Window[0] to the sums and counts the pair in the window when both
// of its codes have a slot.
inline void AccumulatePoint(SeriesSums& sums, const CodeTable& clip) {
  std::uint64_t x = sums.Window[0];
  sums.ValueSum += x;
  sums.SquareSum += x * x;
  int s = clip[sums.Window[0]];
  int t = clip[sums.Window[1]];
  if (s != 0 && t != 0) ++sums.PairCount[s][t];
}

// From the sums of the whole series (the last point paired with the
// first): the header statistics, Hist1, Hist2, Root1 and Root2. 0, or the
// run-time error number of the first value that cannot be stored.
[[nodiscard]] int FinishProfile(const SeriesSums& sums, SampleProfile& profile);

// The whole profile of a data series held in memory, whose counts
// DataSeries has made: the clip function, the cyclic pass and the
// statistics. The series holds at least 2 points. 0, or the run-time
// error number as FinishProfile.
[[nodiscard]] int ProfileOfSeries(std::span<const std::uint8_t> series, SampleProfile& profile);

// The profile of a text held in memory: the profile mirovant makes of a
// file holding these bytes. A text whose series would overflow a count is
// cut to its longest beginning that mirovant takes whole: the bytes before
// the one whose point is refused, or, where the series' closing blank would
// overflow too, the bytes up to its last blank point.
enum class TextStatus : std::uint8_t {
  kComplete,  // the whole text
  kCut,       // its first used_bytes bytes
  kTooShort,  // fewer than 2 data points: no profile
};
struct TextOutcome {
  TextStatus status = TextStatus::kComplete;
  std::size_t used_bytes = 0;
  int error = 0;  // a run-time error number of the statistics (see FinishProfile)
};
// series is working space, reused from call to call.
TextOutcome ProfileOfText(std::string_view text, SampleProfile& profile, std::vector<std::uint8_t>& series);

// Reads the bytes of a profile file held in memory by position, as
// ReadProfile (driver/profile_file.h) reads the file; gives 0, or the run-time
// error number the file would raise (106 for a field
// that is not a number, 205 for a value too large to store).
int ParseProfile(std::string_view bytes, LanguageProfile& profile);

}  // namespace mirovant
