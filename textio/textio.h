// Text streams, byte files and the two ends of a run.
//
// Every file and console access of the system goes through this interface.
// A TextStream is a file of text lines read and written with formatted
// operations through a 128-byte buffer; a ByteFile is read one byte at a
// time. Each operation checks its own outcome: a failure sets the pending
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
#include <string_view>

#include "textio/location.h"
#include "textio/real.h"
#include "textio/short_string.h"

namespace mirovant {

inline constexpr int kTextBufferSize = 128;
inline constexpr int kByteBufferSize = 1 << 16;

enum class StreamState : std::uint8_t { kClosed, kReading, kWriting };

struct TextStream {
  int handle = -1;
  StreamState state = StreamState::kClosed;
  bool terminal = false;     // writing to a character device: deliver every line
  bool physicalEnd = false;  // reading: the file has no more bytes
  int position = 0;          // reading: next byte in buffer
  int fill = 0;              // bytes held in buffer
  unsigned char buffer[kTextBufferSize] = {};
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
// whole.
void OpenForReading(TextStream& stream, std::string_view name, Where where = Where::current());
void OpenForReading(ByteFile& file, std::string_view name, Where where = Where::current());
void CreateForWriting(TextStream& stream, std::string_view name, Where where = Where::current());
void Close(TextStream& stream, Where where = Where::current());
void Close(ByteFile& file, Where where = Where::current());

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
void SkipLine(TextStream& stream, Where where = Where::current());
std::int32_t ReadInteger(TextStream& stream, Where where = Where::current());
long double ReadReal(TextStream& stream, Where where = Where::current());
// Consumes the white characters at the read position, then tells whether the
// data has ended.
bool AtEnd(TextStream& stream, Where where = Where::current());

bool AtEnd(const ByteFile& file);
std::uint8_t ReadByte(ByteFile& file, Where where = Where::current());

// Opens and closes the named file for reading, absorbing every error: true
// when both succeed and the name is not empty. Leaves no pending error.
bool FileExists(std::string_view name);

// The start-up state: console streams open, the working precision set, the
// keyboard interrupt armed.
void StartRun();

// The ordinary end: delivers the console output and exits with status.
[[noreturn]] void EndRun(int status, Where where = Where::current());

// Delivers the console output, writes "Runtime error NNN at UUUU:LLLL." and
// exits with code as status. The location names the source unit and line of
// the failing operation.
[[noreturn]] void RunError(int code, Where where = Where::current());

}  // namespace mirovant
