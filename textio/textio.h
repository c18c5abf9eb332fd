// Text streams and byte files (the two ends of a run are in run.h).
//
// Errors end the run: this is the run's side of the system, which the
// library never links.
//
// Every file and console access of the system goes through this interface.
// A TextStream is a file of text lines read and written with formatted
// operations through a buffer: written in blocks of 128 bytes, the console
// read 128 bytes at a time, a regular file read in large blocks; a
// ByteFile is read one byte at a time. Each operation checks its own outcome: a failure sets the pending
// error code and the operation ends the run with RunError before it
// returns, naming the place of its call. Callers therefore never continue
// after a failed operation.
//
// Bytes are never translated. Every line written ends with CR LF. On
// reading, a line ends at CR, at CR LF or at LF alone, and a byte 26 ends
// the readable data: no read passes it. White characters (codes 0 to 32
// other than 26) separate numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/location.h"
#include "core/number_text.h"
#include "core/real.h"
#include "core/short_string.h"
#include "core/system_error.h"
#include "textio/run.h"

namespace mirovant {

inline constexpr int kTextBufferSize = 128;     // a block written; a console read
inline constexpr int kFileReadSize = 1 << 16;   // a read of a regular file
inline constexpr int kByteBufferSize = 1 << 16;

enum class StreamState : std::uint8_t { kClosed, kReading, kWriting };

struct TextStream {
  int handle = -1;
  StreamState state = StreamState::kClosed;
  bool terminal = false;     // writing to a character device: deliver every line
  bool physicalEnd = false;  // reading: the file has no more bytes
  int position = 0;          // reading: next byte in buffer
  int fill = 0;              // bytes held in buffer
  int block = kTextBufferSize;  // bytes asked of or handed to the system at once
  int unfinished = -1;          // writing under a temporary name: its record
  // Only the bytes below fill are ever read, so the buffer needs no
  // clearing when a stream is made.
  unsigned char buffer[kFileReadSize];
};

struct ByteFile {
  int handle = -1;
  bool open = false;
  std::int64_t position = 0;  // read position in the file
  std::int64_t size = 0;      // size in bytes when opened
  int next = 0;               // next byte in buffer
  int fill = 0;
  unsigned char buffer[kByteBufferSize] = {};
};

extern TextStream StandardInput;
extern TextStream StandardOutput;

// The code of the first failed operation, 0 while none has failed.
extern int PendingError;

// Opening and closing. A stream that is open is closed first. Names are used
// whole. Only a regular file is opened for reading; anything else is refused
// at once with run-time error 5.
void OpenForReading(TextStream& stream, std::string_view name, Where where = Where::current());
void OpenForReading(ByteFile& file, std::string_view name, Where where = Where::current());
// The file is written under a temporary name beside name, created anew and
// exclusively, and takes name at Close, replacing what stood there (a
// symbolic link itself, never its target). Until then name keeps what it
// held; a run that stops first removes the temporary file.
void CreateForWriting(TextStream& stream, std::string_view name, Where where = Where::current());
// The same, but the new, empty file takes name at once, so that what is
// written before a stop stays in it.
void CreateForWritingInPlace(TextStream& stream, std::string_view name, Where where = Where::current());
// Creates name as an empty file unless something of that name is there
// already, which it leaves as it is; never through a symbolic link.
void CreateIfMissing(std::string_view name, Where where = Where::current());
// Removes the temporary files of streams still being written; async-signal
// safe. The ends of a run call it.
void RemoveUnfinishedFiles();
void Close(TextStream& stream, Where where = Where::current());
void Close(ByteFile& file, Where where = Where::current());
// For a stream made by CreateForWriting, Close in two steps, so that a
// caller can finish several files before any of them replaces what stood
// at its name. Finish hands every byte to the system and closes the handle,
// leaving the file under its temporary name (a run that stops removes it);
// PutInPlace then gives it its name.
void Finish(TextStream& stream, Where where = Where::current());
void PutInPlace(TextStream& stream, Where where = Where::current());

// Formatted writing. A field of width w holding a text of length L < w is
// w - L blanks and the text; a longer text is written whole.
void WriteText(TextStream& stream, std::string_view text, Where where = Where::current());
void WriteCharacter(TextStream& stream, unsigned char character, int width,
                    Where where = Where::current());
void WriteInteger(TextStream& stream, std::int32_t value, int width, Where where = Where::current());
void WriteReal(TextStream& stream, long double value, int width, int decimals,
               Where where = Where::current());
void EndLine(TextStream& stream, Where where = Where::current());

// Reading. At the end of the data a line reads empty, a number reads 0 and
// SkipLine does nothing; none of these is an error.
String255 ReadLine(TextStream& stream, Where where = Where::current());
inline void SkipLine(TextStream& stream, Where where = Where::current());
inline std::int32_t ReadInteger(TextStream& stream, Where where = Where::current());
inline long double ReadReal(TextStream& stream, Where where = Where::current());
// Consumes the white characters at the read position, then tells whether the
// data has ended.
inline bool AtEnd(TextStream& stream, Where where = Where::current());

// The bytes the read buffer holds from the read position on, for a reader
// that takes a whole known layout at once; none when the stream cannot be
// read now. They may run past a byte 26: a caller passes only bytes it has
// looked at, none of them a 26, with PassBuffered, which is then the same
// as reading past them.
inline std::span<const unsigned char> BufferedBytes(const TextStream& stream);
inline void PassBuffered(TextStream& stream, int count);

bool AtEnd(const ByteFile& file);
std::uint8_t ReadByte(ByteFile& file, Where where = Where::current());


// ---- Private part: the buffered reads ----
//
// SkipLine, ReadInteger, ReadReal and AtEnd first look for what they need
// in the read buffer: a line end, or a plain number (number_text.h)
// followed there by the byte that ends its token. Whatever they do not find
// so (the buffer runs out, a byte 26, another kind of token, a failure) the
// general operation does, from the same read position.

void SkipLineGeneral(TextStream& stream, Where where);
std::int32_t ReadIntegerGeneral(TextStream& stream, Where where);
long double ReadRealGeneral(TextStream& stream, Where where);
bool AtEndGeneral(TextStream& stream, Where where);

// The read position past the white characters there, or the buffer's end.
inline const unsigned char* PastWhite(const TextStream& stream) {
  const unsigned char* p = stream.buffer + stream.position;
  const unsigned char* end = stream.buffer + stream.fill;
  while (p != end && *p <= 32 && *p != 26) ++p;
  return p;
}

// The first CR, LF or byte 26 at or after the read position, or the
// buffer's end.
inline const unsigned char* NextLineEnd(const TextStream& stream) {
  const unsigned char* p = stream.buffer + stream.position;
  const unsigned char* end = stream.buffer + stream.fill;
  while (p != end && *p != 13 && *p != 10 && *p != 26) ++p;
  return p;
}

inline bool Readable(const TextStream& stream) {
  return stream.state == StreamState::kReading && PendingError == 0;
}

inline void SkipLine(TextStream& stream, Where where) {
  if (Readable(stream)) {
    const unsigned char* p = NextLineEnd(stream);
    const unsigned char* end = stream.buffer + stream.fill;
    if (p != end && *p == 10) {
      stream.position = static_cast<int>(p + 1 - stream.buffer);
      return;
    }
    if (p != end && *p == 13 && p + 1 != end) {
      stream.position = static_cast<int>(p + (p[1] == 10 ? 2 : 1) - stream.buffer);
      return;
    }
  }
  SkipLineGeneral(stream, where);
}

inline std::int32_t ReadInteger(TextStream& stream, Where where) {
  if (Readable(stream)) {
    const unsigned char* end = stream.buffer + stream.fill;
    std::int32_t value;
    const unsigned char* after = ScanPlainInteger(PastWhite(stream), end, value);
    if (after != nullptr && after != end && *after <= 32) {
      stream.position = static_cast<int>(after - stream.buffer);
      return value;
    }
  }
  return ReadIntegerGeneral(stream, where);
}

// The value's bytes come from integers on both paths, so that a caller that
// stores it as a Real takes them up without a round trip through the
// floating-point unit.
inline long double ReadReal(TextStream& stream, Where where) {
  ExtendedBits bits;
  const unsigned char* after = nullptr;
  if (Readable(stream)) {
    const unsigned char* end = stream.buffer + stream.fill;
    after = ScanPlainReal(PastWhite(stream), end, bits);
    if (after == end || (after != nullptr && *after > 32)) after = nullptr;
  }
  if (after != nullptr) {
    stream.position = static_cast<int>(after - stream.buffer);
  } else {
    long double value = ReadRealGeneral(stream, where);
    std::memcpy(&bits, &value, sizeof bits);
  }
  return FromBits(bits);
}

inline std::span<const unsigned char> BufferedBytes(const TextStream& stream) {
  if (!Readable(stream)) return {};
  return {stream.buffer + stream.position, static_cast<std::size_t>(stream.fill - stream.position)};
}

inline void PassBuffered(TextStream& stream, int count) { stream.position += count; }

inline bool AtEnd(TextStream& stream, Where where) {
  if (Readable(stream)) {
    const unsigned char* p = PastWhite(stream);
    if (p != stream.buffer + stream.fill) {
      stream.position = static_cast<int>(p - stream.buffer);
      return *p == 26;
    }
  }
  return AtEndGeneral(stream, where);
}

}  // namespace mirovant
