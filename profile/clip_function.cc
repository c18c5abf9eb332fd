// The clip function: the 30 most frequent codes get the slots 30 down to 1,
// every other code the clipped slot 0.
#include "profile/profile.h"

namespace mirovant {

void BuildClipFunction() {
  for (int k = 1; k <= kCodeCount; ++k) RankedCodes[k] = static_cast<std::uint8_t>(31 + k);

  // Bubble sort by descending count over the whole range on every pass,
  // moving counts and codes together. Equal counts are never swapped, so
  // codes of equal count keep ascending code order.
  bool sorted;
  do {
    sorted = true;
    for (int k = 1; k < kCodeCount; ++k) {
      if (OccurrenceCount[31 + k] < OccurrenceCount[32 + k]) {
        std::swap(OccurrenceCount[31 + k], OccurrenceCount[32 + k]);
        std::swap(RankedCodes[k], RankedCodes[k + 1]);
        sorted = false;
      }
    }
  } while (!sorted);

  for (int k = 1; k <= SlotCount; ++k) Clip[RankedCodes[k]] = static_cast<std::uint8_t>(31 - k);
  for (int k = SlotCount + 1; k <= kCodeCount; ++k) Clip[RankedCodes[k]] = 0;
}

}  // namespace mirovant
