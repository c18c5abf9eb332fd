// The profile of a data-series file, as the run makes it: read back, then
// written as a profile file.
#include "driver/profile_file.h"
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {

namespace {

std::uint8_t ReadCode(TextStream& stream, Where where = Where::current()) {
  return static_cast<std::uint8_t>(ReadInteger(stream, where));
}

}  // namespace

void BuildProfile(std::string_view name, SampleProfile& profile) {
  NamePart base(name);
  String255 series(base);
  series.Append(".dat");

  TextStream file;
  OpenForReading(file, series);
  SeriesSums sums;
  std::uint8_t FirstValues[MaxDimension];
  FirstValues[0] = ReadCode(file);
  FirstValues[1] = ReadCode(file);
  sums.Window[0] = FirstValues[0];
  sums.Window[1] = FirstValues[1];
  AccumulatePoint(sums, profile.Clip);
  while (!AtEnd(file)) {
    sums.Window[0] = sums.Window[1];
    sums.Window[1] = ReadCode(file);
    AccumulatePoint(sums, profile.Clip);
  }
  Close(file);
  sums.Window[0] = sums.Window[1];  // the wrap-around pair
  sums.Window[1] = FirstValues[0];
  AccumulatePoint(sums, profile.Clip);

  if (int code = FinishProfile(sums, profile); code != 0) RunError(code);
  WriteProfile(base, profile);
}

}  // namespace mirovant
