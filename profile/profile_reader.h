// The reading of a profile file by position, shared by the reader of a
// text stream (which ends the run on a failure) and the reader of bytes in
// memory (which returns it).
#pragma once

#include "core/real.h"
#include "profile/fixed_lines.h"
#include "profile/profile.h"

namespace mirovant {

inline constexpr int kHeaderLines = 15;  // the lines before the first clip line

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


}  // namespace mirovant
