// The profile file: 1144 text lines of header statistics, clip function,
// histograms and roots of autocorrelation. The reader takes every value by
// its position in the file and ignores the comment lines' text.
#include "driver/profile_file.h"
#include "profile/profile.h"
#include "profile/profile_reader.h"
#include "textio/real_run.h"
#include "textio/stream_source.h"
#include "textio/textio.h"

namespace mirovant {

namespace {

// The default argument is evaluated at the call, so both writes carry the caller's position.
void Line(TextStream& file, std::string_view text, Where where = Where::current()) {
  WriteText(file, text, where);
  EndLine(file, where);
}

}  // namespace

// The order and number of lines are the format, since the reader goes by position: 10 headings, 10
// single figures, 224 clip lines and 30 x 30 = 900 histogram lines make 1144.
void WriteProfile(std::string_view name, const SampleProfile& p) {
  String255 path{NamePart(name)};
  path.Append(".lng");
  TextStream file;
  CreateForWriting(file, path);

  Line(file, "% maximum dimension, i.e. ultimate length of substrings");
  WriteInteger(file, MaxDimension, 10);
  EndLine(file);
  Line(file, "% coordinate of the centroid of the data (for any n!)");
  WriteReal(file, p.Centroid, 10, 4);
  EndLine(file);
  Line(file, "% length of the centroid vector (for increasing n)");
  // The square grows in proportion to n, so the figure for n = 2 is the one for n = 1 times the
  // root of 2.
  for (int n = 1; n <= MaxDimension; ++n) {
    WriteReal(file, SquareRoot(n * p.CentroidSquare), 10, 4);
    EndLine(file);
  }
  Line(file, "% second centered moment of data vectors (for increasing n)");
  for (int n = 1; n <= MaxDimension; ++n) {
    WriteReal(file, n * p.Variance, 10, 4);
    EndLine(file);
  }
  Line(file, "% number of data-points, i.e. length of data series");
  WriteInteger(file, p.PointCount, 10);
  EndLine(file);
  Line(file, "% number of effective slots in each histogram");
  WriteInteger(file, SlotCount, 10);
  EndLine(file);

  Line(file, "% clip function - mapping character indices to slots");
  for (int c = kFirstCode; c <= kLastCode; ++c) {
    WriteInteger(file, c, 3);
    WriteInteger(file, p.Clip[c], 4);
    EndLine(file);
  }

  Line(file, "% histogram of substrings for individual combinations (as n grows)");
  // Rows go by rank, not by slot, and SlotOfRank turns each rank into the histograms' index. The
  // Hist1 value depends on r alone, so it repeats on all rows of the same r.
  for (int r = 1; r <= SlotCount; ++r) {
    for (int q = 1; q <= SlotCount; ++q) {
      WriteInteger(file, p.RankedCodes[r], 3);
      WriteInteger(file, p.RankedCodes[q], 4);
      WriteReal(file, p.Hist1[SlotOfRank(r)], 10, 7);
      WriteReal(file, p.Hist2[SlotOfRank(r)][SlotOfRank(q)], 10, 7);
      WriteCharacter(file, p.RankedCodes[r], 2);
      WriteCharacter(file, p.RankedCodes[q], 2);
      EndLine(file);
    }
  }

  Line(file, "% root of autocorrelation for n=1");
  WriteReal(file, p.Root1, 7, 5);
  EndLine(file);
  Line(file, "% root of autocorrelation for n=2");
  WriteReal(file, p.Root2, 7, 5);
  EndLine(file);
  // RunMirovant names the data-series file right after this returns, so the profile must be
  // finished here.
  Close(file);
}

// Unlike WriteProfile, this takes the complete file name and adds no extension.
void ReadProfile(std::string_view name, LanguageProfile& profile) {
  TextStream file;
  OpenForReading(file, name);
  StreamSource source{file};
  // ReadProfileFrom reports failure as a code, and RunError ends the run with it, so no caller
  // sees a half-filled profile.
  if (int code = ReadProfileFrom(source, profile); code != 0) RunError(code);
  Close(file);
}

}  // namespace mirovant
