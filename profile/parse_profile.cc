// A profile file held in memory, read as the text stream reads it.
#include "profile/profile.h"
#include "profile/profile_reader.h"
#include "textio/text_cursor.h"

namespace mirovant {

int ParseProfile(std::string_view bytes, LanguageProfile& profile) {
  TextCursor cursor(bytes);
  return ReadProfileFrom(cursor, profile);
}

}  // namespace mirovant
