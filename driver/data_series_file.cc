// The data series of the sample file, written to <name>.dat as it is made:
// one code a line, right-aligned in 3 characters. Each point's line is
// written before its count is tested.
#include "driver/driver.h"
#include "profile/profile.h"

namespace mirovant {

namespace {

// The sample is read through a large buffer, kept off the stack.
ByteFile SampleFile;
TextStream SeriesFile;

// The points counted so far, for the profile: the run makes it from these,
// never from the file, which another run may replace. No count passes
// 65535, so the series never holds more than 65535 points of each code.
std::uint8_t SeriesPoints[kCodeCount * kCountLimit];
std::size_t SeriesLength = 0;

// Writes the point, counts it, and stops the run when its count is full.
void Emit(DataSeries& series, const SampleProfile& profile, std::uint8_t point) {
  WriteInteger(SeriesFile, point, 3);
  EndLine(SeriesFile);
  if (series.Count(point)) {
    SeriesPoints[SeriesLength++] = point;
    return;
  }
  WriteText(StandardOutput, "Character occurrence count overflow at N=");
  WriteInteger(StandardOutput, profile.PointCount, 0);
  WriteText(StandardOutput, "! Use a smaller file. Halting.");
  EndLine(StandardOutput);
  Close(SampleFile);
  Close(SeriesFile);
  EndRun(0);
}

}  // namespace

std::span<const std::uint8_t> MakeHeldDataSeries(std::string_view name, std::string_view ext,
                                                 SampleProfile& profile) {
  NamePart base(name);
  String255 sample(base);
  sample.Append('.');
  sample.Append(ExtensionPart(ext));
  String255 series_name(base);
  series_name.Append(".dat");

  OpenForReading(SampleFile, sample);
  CreateForWriting(SeriesFile, series_name);
  DataSeries series(profile);
  SeriesLength = 0;
  while (!AtEnd(SampleFile)) {
    int point = series.PointOf(ReadByte(SampleFile));
    if (point >= 0) Emit(series, profile, static_cast<std::uint8_t>(point));
  }
  if (int point = series.ClosingPoint(); point >= 0) Emit(series, profile, static_cast<std::uint8_t>(point));
  Close(SampleFile);

  if (profile.PointCount < kShortestSeries) {
    Close(SeriesFile);
    WriteText(StandardOutput, "Length of data series must not be less than ");
    WriteInteger(StandardOutput, kShortestSeries, 0);
    WriteText(StandardOutput, "! Halting.");
    EndLine(StandardOutput);
    EndRun(0);
  }
  // Complete on the medium, the file waits under its temporary name.
  Finish(SeriesFile);
  return {SeriesPoints, SeriesLength};
}

void PutDataSeriesInPlace() { PutInPlace(SeriesFile); }

std::span<const std::uint8_t> MakeDataSeries(std::string_view name, std::string_view ext, SampleProfile& profile) {
  std::span<const std::uint8_t> points = MakeHeldDataSeries(name, ext, profile);
  PutDataSeriesInPlace();
  return points;
}

}  // namespace mirovant
