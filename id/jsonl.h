// The records of --jsonl: one JSON object a line, whose text is one of its
// members and which is written back with the answer's fields added.
//
// Errors are values: a line that is not an object, or whose text member is
// missing or not a string, gives a record with the reason.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mirovant::id {

struct JsonRecord {
  bool ok = false;      // an object with its text
  bool object = false;  // an object, with or without its text
  std::string error;    // why not, when not ok
  std::string text;     // the text member's string, unescaped (UTF-8)
  // The object's members as they were written, ", " between them, but for
  // those whose names are in `replaced` (the answer writes them anew).
  std::string members;
};

// Reads one line of JSON Lines. Strict JSON (RFC 8259): one object,
// members' names unescaped for comparison, strings with every escape and
// surrogate pair checked, nothing but white space after it.
JsonRecord ReadJsonRecord(std::string_view line, std::string_view text_member,
                          std::span<const std::string_view> replaced);

}  // namespace mirovant::id
