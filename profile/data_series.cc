/*
 * Clears a profile's tallies before a series, because Count only adds to them.
 */
#include "profile/profile.h"

namespace mirovant {

DataSeries::DataSeries(SampleProfile& profile) : profile_(profile) {
  profile_.OccurrenceCount.fill(0);
  profile_.PointCount = 0;
}

}  // namespace mirovant
