// The data series of a sample: every byte below 32 counts as a blank, the
// blanks before the first other byte are dropped, each later run of blanks
// becomes one point 32, and the series ends with exactly one 32.
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {

namespace {

constexpr std::uint8_t kBlank = 32;
constexpr std::uint16_t kCountLimit = 65535;
constexpr std::int32_t kShortestSeries = 2;

// The sample is read through a large buffer, kept off the stack.
ByteFile SampleFile;
TextStream SeriesFile;

// Counts one data point, or stops the run when its count is full. The line
// of the refused point has been written already.
void CountOccurrence(std::uint16_t& count) {
  if (count == kCountLimit) {
    WriteText(StandardOutput, "Character occurrence count overflow at N=");
    WriteInteger(StandardOutput, PointCount, 0);
    WriteText(StandardOutput, "! Use a smaller file. Halting.");
    EndLine(StandardOutput);
    Close(SampleFile);
    Close(SeriesFile);
    EndRun(0);
  }
  ++count;
  ++PointCount;
}

void Emit(std::uint8_t code) {
  WriteInteger(SeriesFile, code, 3);
  EndLine(SeriesFile);
  CountOccurrence(OccurrenceCount[code]);
}

}  // namespace

void MakeDataSeries(std::string_view name, std::string_view ext) {
  NamePart base(name);
  String255 sample(base);
  sample.Append('.');
  sample.Append(ExtensionPart(ext));
  String255 series(base);
  series.Append(".dat");

  OpenForReading(SampleFile, sample);
  CreateForWriting(SeriesFile, series);
  OccurrenceCount.fill(0);
  PointCount = 0;

  bool AfterBlank = true;
  while (!AtEnd(SampleFile)) {
    std::uint8_t byte = ReadByte(SampleFile);
    if (byte > kBlank) {
      Emit(byte);
      AfterBlank = false;
    } else if (!AfterBlank) {
      Emit(kBlank);
      AfterBlank = true;
    }
  }
  if (!AfterBlank) Emit(kBlank);
  Close(SampleFile);
  Close(SeriesFile);

  if (PointCount < kShortestSeries) {
    WriteText(StandardOutput, "Length of data series must not be less than ");
    WriteInteger(StandardOutput, kShortestSeries, 0);
    WriteText(StandardOutput, "! Halting.");
    EndLine(StandardOutput);
    EndRun(0);
  }
}

}  // namespace mirovant
