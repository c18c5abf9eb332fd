// The clip function: the 30 most frequent codes get the slots 30 down to 1,
// every other code the clipped slot 0.
#include "profile/profile.h"

namespace mirovant {

void BuildClipFunction(SampleProfile& profile) {
  // The ranking is the codes by descending count, equal counts in ascending
  // code order: the order a stable sort by count gives from the codes in
  // ascending order. Only the codes that occur need sorting; the others
  // follow them, in ascending order, with their count 0.
  int occurring = 0;
  for (int c = kFirstCode; c <= kLastCode; ++c)
    if (profile.OccurrenceCount[c] != 0) profile.RankedCodes[++occurring] = static_cast<std::uint8_t>(c);
  // Insertion sort: a code moves only past codes of strictly smaller count.
  for (int i = 2; i <= occurring; ++i) {
    std::uint8_t code = profile.RankedCodes[i];
    int j = i - 1;
    for (; j >= 1 && profile.OccurrenceCount[profile.RankedCodes[j]] < profile.OccurrenceCount[code]; --j)
      profile.RankedCodes[j + 1] = profile.RankedCodes[j];
    profile.RankedCodes[j + 1] = code;
  }
  int rank = occurring;
  for (int c = kFirstCode; c <= kLastCode; ++c)
    if (profile.OccurrenceCount[c] == 0) profile.RankedCodes[++rank] = static_cast<std::uint8_t>(c);

  // OccurrenceCount in step: the count of rank r at its position.
  CountTable by_code = profile.OccurrenceCount;
  for (int r = 1; r <= kCodeCount; ++r) profile.OccurrenceCount[CountPositionOfRank(r)] = by_code[profile.RankedCodes[r]];

  for (int r = 1; r <= SlotCount; ++r) profile.Clip[profile.RankedCodes[r]] = static_cast<std::uint8_t>(SlotOfRank(r));
  for (int r = SlotCount + 1; r <= kCodeCount; ++r) profile.Clip[profile.RankedCodes[r]] = 0;
}

}  // namespace mirovant
