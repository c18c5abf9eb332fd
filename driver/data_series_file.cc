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

// Writes the point, counts it, and stops the run when its count is full.
void Emit(DataSeries& series, const SampleProfile& profile, std::uint8_t point) {
  WriteInteger(SeriesFile, point, 3);
  EndLine(SeriesFile);
  if (series.Count(point)) return;
  WriteText(StandardOutput, "Character occurrence count overflow at N=");
  WriteInteger(StandardOutput, profile.PointCount, 0);
  WriteText(StandardOutput, "! Use a smaller file. Halting.");
  EndLine(StandardOutput);
  Close(SampleFile);
  Close(SeriesFile);
  EndRun(0);
}

}  // namespace

void MakeDataSeries(std::string_view name, std::string_view ext, SampleProfile& profile) {
  NamePart base(name);
  String255 sample(base);
  sample.Append('.');
  sample.Append(ExtensionPart(ext));
  String255 series_name(base);
  series_name.Append(".dat");

  OpenForReading(SampleFile, sample);
  CreateForWriting(SeriesFile, series_name);
  DataSeries series(profile);
  while (!AtEnd(SampleFile)) {
    int point = series.PointOf(ReadByte(SampleFile));
    if (point >= 0) Emit(series, profile, static_cast<std::uint8_t>(point));
  }
  if (int point = series.ClosingPoint(); point >= 0) Emit(series, profile, static_cast<std::uint8_t>(point));
  Close(SampleFile);
  Close(SeriesFile);

  if (profile.PointCount < kShortestSeries) {
    WriteText(StandardOutput, "Length of data series must not be less than ");
    WriteInteger(StandardOutput, kShortestSeries, 0);
    WriteText(StandardOutput, "! Halting.");
    EndLine(StandardOutput);
    EndRun(0);
  }
}

}  // namespace mirovant
