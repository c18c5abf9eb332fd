// A profile file held in memory, read as the text stream reads it.
#include "core/text_cursor.h"
#include "profile/profile.h"
#include "profile/profile_reader.h"

namespace mirovant {

int ParseProfile(std::string_view bytes, LanguageProfile& profile) {
  TextCursor cursor(bytes);
  return ReadProfileFrom(cursor, profile);
}

}  // namespace mirovant
