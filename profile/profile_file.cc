// The profile file: 1144 text lines of header statistics, clip function,
// histograms and roots of autocorrelation. The reader takes every value by
// its position in the file and ignores the comment lines' text.
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {

namespace {

constexpr int kHeaderLines = 15;  // the lines before the first clip line

void Line(TextStream& file, std::string_view text, Where where = Where::current()) {
  WriteText(file, text, where);
  EndLine(file, where);
}

}  // namespace

void WriteProfile(std::string_view name, Real Centroid, Real CentroidSquare, Real Variance) {
  String255 path{NamePart(name)};
  path.Append(".lng");
  TextStream file;
  CreateForWriting(file, path);

  Line(file, "% maximum dimension, i.e. ultimate length of substrings");
  WriteInteger(file, MaxDimension, 10);
  EndLine(file);
  Line(file, "% coordinate of the centroid of the data (for any n!)");
  WriteReal(file, Centroid, 10, 4);
  EndLine(file);
  Line(file, "% length of the centroid vector (for increasing n)");
  for (int n = 1; n <= MaxDimension; ++n) {
    WriteReal(file, SquareRoot(n * CentroidSquare), 10, 4);
    EndLine(file);
  }
  Line(file, "% second centered moment of data vectors (for increasing n)");
  for (int n = 1; n <= MaxDimension; ++n) {
    WriteReal(file, n * Variance, 10, 4);
    EndLine(file);
  }
  Line(file, "% number of data-points, i.e. length of data series");
  WriteInteger(file, PointCount, 10);
  EndLine(file);
  Line(file, "% number of effective slots in each histogram");
  WriteInteger(file, SlotCount, 10);
  EndLine(file);

  Line(file, "% clip function - mapping character indices to slots");
  for (int c = kFirstCode; c <= kLastCode; ++c) {
    WriteInteger(file, c, 3);
    WriteInteger(file, Clip[c], 4);
    EndLine(file);
  }

  Line(file, "% histogram of substrings for individual combinations (as n grows)");
  for (int r = 1; r <= SlotCount; ++r) {
    for (int q = 1; q <= SlotCount; ++q) {
      WriteInteger(file, RankedCodes[r], 3);
      WriteInteger(file, RankedCodes[q], 4);
      WriteReal(file, Hist1[31 - r], 10, 7);
      WriteReal(file, Hist2[31 - r][31 - q], 10, 7);
      WriteCharacter(file, RankedCodes[r], 2);
      WriteCharacter(file, RankedCodes[q], 2);
      EndLine(file);
    }
  }

  Line(file, "% root of autocorrelation for n=1");
  WriteReal(file, Root1, 7, 5);
  EndLine(file);
  Line(file, "% root of autocorrelation for n=2");
  WriteReal(file, Root2, 7, 5);
  EndLine(file);
  Close(file);
}

void ReadProfile(std::string_view name, LanguageProfile& profile) {
  TextStream file;
  OpenForReading(file, name);
  for (int i = 0; i < kHeaderLines; ++i) SkipLine(file);

  // Each slot goes to the code named on its own line, so the order of the
  // clip lines does not matter and a later line for the same code wins.
  profile.LangClip.fill(0);
  for (int i = 0; i < kCodeCount; ++i) {
    auto code = static_cast<std::uint8_t>(ReadInteger(file));
    auto slot = static_cast<std::uint8_t>(ReadInteger(file));
    if (code >= kFirstCode) profile.LangClip[code] = slot <= SlotCount ? slot : 0;
  }
  SkipLine(file);  // the rest of the last clip line
  SkipLine(file);  // the histogram comment line

  // Histogram line k fills the slot pair (30 - k / 30, 30 - k % 30); the
  // value of Hist1 from the last line of each block is the one that stays.
  for (int i = SlotCount; i >= 1; --i) {
    for (int j = SlotCount; j >= 1; --j) {
      ReadInteger(file);
      ReadInteger(file);
      profile.LangHist1[i] = Store(ReadReal(file));
      profile.LangHist2[i][j] = Store(ReadReal(file));
      SkipLine(file);
    }
  }
  profile.LangHist1[0] = Real{};
  for (int t = 0; t <= SlotCount; ++t) profile.LangHist2[0][t] = profile.LangHist2[t][0] = Real{};

  SkipLine(file);
  profile.LangRoot1 = Store(ReadReal(file));
  SkipLine(file);
  SkipLine(file);
  profile.LangRoot2 = Store(ReadReal(file));
  SkipLine(file);
  Close(file);
}

}  // namespace mirovant
