// The outside text mirovant-id takes apart before identifying it: a line of
// JSON Lines, and any bytes as a sample to decode and make NFC. The first
// byte picks the record's text member; the rest is the input.
//
// A record that is taken has UTF-8 text, and its members, written back in
// an object, read again as an object with the same members. A sample
// decoded is UTF-8 when it had a byte-order mark or was UTF-8 already,
// made NFC it stays as it is when made NFC again, and bytes that are not
// UTF-8 and have no mark are left exactly as they came. Units decoded as
// they are read, in pieces cut anywhere, give the text decoded whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_order.h"
#include "core/utf8.h"
#include "engine/encoding.h"
#include "fuzz/fuzz_support.h"
#include "id/jsonl.h"

using namespace mirovant;

namespace {

bool HasMark(std::string_view text) {
  for (std::string_view mark : {std::string_view("\xFF\xFE", 2), std::string_view("\xFE\xFF", 2),
                                std::string_view("\x00\x00\xFE\xFF", 4)})
    if (text.substr(0, mark.size()) == mark) return true;
  return false;
}

void CheckRecord(std::string_view line, std::string_view member) {
  constexpr std::string_view kReplaced[] = {"language", "code", "score"};
  id::JsonRecord record = id::ReadJsonRecord(line, member, kReplaced);
  FUZZ_CHECK(record.ok == record.error.empty(), "a record is taken exactly when it has no error");
  FUZZ_CHECK(!record.ok || record.object, "a record taken that is no object");
  if (!record.object) return;
  FUZZ_CHECK(!record.ok || IsUtf8(record.text), "a record's text that is not UTF-8");
  // Its members again, in an object of their own: an object, with the same
  // members (none of them replaced).
  id::JsonRecord again = id::ReadJsonRecord("{" + record.members + "}", member, kReplaced);
  FUZZ_CHECK(again.object, "the members written back are no object");
  FUZZ_CHECK(again.members == record.members, "the members written back read as others");
  FUZZ_CHECK(again.ok == record.ok && again.text == record.text, "the text read again is another");
}

void CheckSample(std::string_view bytes) {
  engine::EncodingBuffers buffers;
  const std::string decoded(engine::PrepareText(bytes, true, buffers));
  const bool text = HasMark(bytes) || IsUtf8(bytes);
  if (!text) {
    FUZZ_CHECK(decoded == bytes, "bytes that are not UTF-8 were changed");
    return;
  }
  FUZZ_CHECK(IsUtf8(decoded), "a decoded sample that is not UTF-8");
  if (HasMark(decoded)) return;  // decoded text that begins like a mark again
  engine::EncodingBuffers again;
  FUZZ_CHECK(std::string(engine::PrepareText(decoded, true, again)) == decoded, "NFC made NFC is another text");
}

// The units after a mark decoded in pieces of `piece` bytes, what each call
// leaves carried into the next, against one call over them all.
void CheckPieces(std::string_view bytes, std::size_t piece) {
  std::size_t mark = 0;
  const TextForm form = FormOfMark(bytes, mark);
  const std::string_view units = bytes.substr(mark);
  std::string whole;
  FUZZ_CHECK(DecodeUnits(units, form, true, whole) == units.size(), "a last call that leaves units");
  std::string pieces;
  std::string carried;
  for (std::size_t at = 0; at < units.size(); at += piece) {
    carried.append(units.substr(at, piece));
    carried.erase(0, DecodeUnits(carried, form, at + piece >= units.size(), pieces));
  }
  FUZZ_CHECK(carried.empty(), "units left after the last piece");
  FUZZ_CHECK(pieces == whole, "units decoded in pieces give another text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view member = (data[0] & 1) != 0 ? std::string_view("text") : std::string_view("body");
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckRecord(input, member);
  CheckSample(input);
  CheckPieces(input, 1 + (data[0] >> 1) % 7);
  return 0;
}
