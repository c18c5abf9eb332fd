#include "core/location.h"

#include <cstdint>

namespace mirovant {

namespace {

// A stable number for a source file: its folder and name ("driver/run.cc")
// hashed (FNV-1a) and folded to 16 bits.
unsigned UnitNumber(const char* file) {
  const char* unit = file;  // after the second-last separator
  const char* name = file;  // after the last one
  for (const char* p = file; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') {
      unit = name;
      name = p + 1;
    }
  }
  std::uint32_t hash = 2166136261u;
  for (const char* p = unit; *p != '\0'; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  return (hash >> 16) ^ (hash & 0xFFFFu);
}

}  // namespace

void FormatLocation(Where where, char text[10]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  unsigned unit = UnitNumber(where.file_name());
  unsigned line = where.line() & 0xFFFFu;
  for (int i = 0; i < 4; ++i) {
    text[i] = kHex[(unit >> (12 - 4 * i)) & 0xF];
    text[5 + i] = kHex[(line >> (12 - 4 * i)) & 0xF];
  }
  text[4] = ':';
  text[9] = '\0';
}

}  // namespace mirovant
