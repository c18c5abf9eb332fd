// The profile file: 1144 text lines of header statistics, clip function,
// histograms and roots of autocorrelation. The reader takes every value by
// its position in the file and ignores the comment lines' text.
#include "profile/fixed_lines.h"
#include "profile/profile.h"
#include "textio/text_cursor.h"
#include "textio/textio.h"

namespace mirovant {

namespace {

constexpr int kHeaderLines = 15;  // the lines before the first clip line

void Line(TextStream& file, std::string_view text, Where where = Where::current()) {
  WriteText(file, text, where);
  EndLine(file, where);
}

}  // namespace

void WriteProfile(std::string_view name, const SampleProfile& p) {
  String255 path{NamePart(name)};
  path.Append(".lng");
  TextStream file;
  CreateForWriting(file, path);

  // The lines from here through the clip function's comment number 15, the kHeaderLines that
  // ReadProfileFrom skips unread. Adding or dropping one would shift every later value away from
  // the position where the reader expects it.
  Line(file, "% maximum dimension, i.e. ultimate length of substrings");
  WriteInteger(file, MaxDimension, 10);
  EndLine(file);
  Line(file, "% coordinate of the centroid of the data (for any n!)");
  WriteReal(file, p.Centroid, 10, 4);
  EndLine(file);
  Line(file, "% length of the centroid vector (for increasing n)");
  // A vector of n equal coordinates c has the squared length n * c * c, so a centroid of 100 gives
  // 100 for n = 1 and about 141.42 for n = 2.
  for (int n = 1; n <= MaxDimension; ++n) {
    WriteReal(file, SquareRoot(n * p.CentroidSquare), 10, 4);
    EndLine(file);
  }
  Line(file, "% second centered moment of data vectors (for increasing n)");
  // The moment adds up over the n coordinates: a variance of 50 gives 50, then 100.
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
  // Rank order gives these 900 lines their meaning, since the reader fills slots by line number: r
  // = 1, q = 2 is its line k = 1 and lands in the slots (30, 29). Hist1 depends on r alone and is
  // repeated through the 30 lines of its block.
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
  Close(file);
}

namespace {

// The reading by position, from a text stream or from bytes in memory. A
// Source reads numbers and skips lines as a text stream does, and tells the
// first failure of its reads by error().
template <class Source>
int ReadProfileFrom(Source& file, LanguageProfile& profile) {
  for (int i = 0; i < kHeaderLines; ++i) file.SkipLine();

  // Each slot goes to the code named on its own line, so the order of the
  // clip lines does not matter and a later line for the same code wins.
  profile.LangClip.fill(0);
  for (int i = 0; i < kCodeCount; ++i) {
    std::int32_t code_read;
    std::int32_t slot_read;
    ReadClipLine(file, code_read, slot_read);
    auto code = static_cast<std::uint8_t>(code_read);
    auto slot = static_cast<std::uint8_t>(slot_read);
    if (code >= kFirstCode) profile.LangClip[code] = slot <= SlotCount ? slot : 0;
  }
  file.SkipLine();  // the rest of the last clip line
  file.SkipLine();  // the histogram comment line

  // Histogram line k fills the slot pair (30 - k / 30, 30 - k % 30); the
  // value of Hist1 from the last line of each block is the one that stays.
  for (int i = SlotCount; i >= 1; --i) {
    for (int j = SlotCount; j >= 1; --j) {
      if (int code = ReadHistogramLine(file, profile.LangHist1[i], profile.LangHist2[i][j], j == 1); code != 0)
        return code;
    }
  }
  profile.LangHist1[0] = Real{};
  for (int t = 0; t <= SlotCount; ++t) profile.LangHist2[0][t] = profile.LangHist2[t][0] = Real{};

  file.SkipLine();
  if (int code = TryStore(file.ReadReal(), profile.LangRoot1); code != 0) return code;
  file.SkipLine();
  file.SkipLine();
  if (int code = TryStore(file.ReadReal(), profile.LangRoot2); code != 0) return code;
  file.SkipLine();
  return file.error();
}

}  // namespace

// Unlike WriteProfile, this opens name as it is given, without adding .lng.
void ReadProfile(std::string_view name, LanguageProfile& profile) {
  TextStream file;
  OpenForReading(file, name);
  StreamSource source{file};
  if (int code = ReadProfileFrom(source, profile); code != 0) RunError(code);
  Close(file);
}

int ParseProfile(std::string_view bytes, LanguageProfile& profile) {
  TextCursor cursor(bytes);
  return ReadProfileFrom(cursor, profile);
}

}  // namespace mirovant
