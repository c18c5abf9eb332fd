// TextStream and ByteFile operations over the operating system's files.
//
// Each public operation ends with Check, which turns a pending error into
// RunError at the operation's own call site. Inside an operation a pending
// error makes every further read see the end of the data, so its loops end
// at once and nothing more is changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/number_text.h"
#include "core/system_error.h"
#include "textio/console.h"
#include "textio/textio.h"

namespace mirovant {

TextStream StandardInput;
TextStream StandardOutput;
int PendingError = 0;

namespace {

constexpr int kEndOfData = -1;
constexpr unsigned char kEndOfText = 26;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr int kIntegerTokenLimit = 32;
constexpr int kRealTokenLimit = 64;

void Fail(int code) {
  if (PendingError == 0) PendingError = code;
}

void Check(Where where) {
  if (PendingError != 0) RunError(PendingError, where);
}

bool IsWhite(int c) { return c >= 0 && c <= 32 && c != kEndOfText; }

int OpenFile(std::string_view name, int flags, FileAction action) {
  char path[PATH_MAX];
  if (!SystemName(name, path)) {
    Fail(FileErrorCode(name.size() >= PATH_MAX ? ENAMETOOLONG : ENOENT, action, name));
    return -1;
  }
  int handle;
  do {
    handle = ::open(path, flags | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) Fail(FileErrorCode(errno, action, name));
  return handle;
}

void CloseHandle(int& handle, FileAction action) {
  if (handle > STDERR_FILENO && ::close(handle) != 0 && errno != EINTR) Fail(FileErrorCode(errno, action));
  handle = -1;
}

// Opens a file to be read. Only a regular file is read: anything else (a
// folder, a FIFO, a device) is refused at once as access denied, and the
// open itself never waits, for a FIFO without a writer, say.
int OpenToRead(std::string_view name) {
  int handle = OpenFile(name, O_RDONLY | O_NONBLOCK, FileAction::kOpen);
  if (handle < 0) return handle;
  struct stat status;
  int result;
  do {
    result = ::fstat(handle, &status);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    Fail(FileErrorCode(errno, FileAction::kOpen));
  } else if (!S_ISREG(status.st_mode)) {
    Fail(kAccessDenied);
  }
  if (PendingError != 0) CloseHandle(handle, FileAction::kRead);
  return handle;
}

// ---- Files written under a temporary name ----
//
// A file is written under a fresh name of its own beside its final name,
// created exclusively, so that no link or file planted there is written
// through, and no other run writes into it. Renamed to the final name, it
// replaces whatever stood there (a link itself, not its target) in one
// step: a reader sees the old file or the complete new one, never a part.

// The temporary files of streams still being written; a run that stops
// removes them (Unfinished), and the final names keep what they held.
struct Unfinished {
  bool used = false;
  char temporary[PATH_MAX] = {};
  char final_name[PATH_MAX] = {};
};
constexpr int kUnfinishedCapacity = 8;
Unfinished UnfinishedFiles[kUnfinishedCapacity];

// Creates the temporary file for name in name's folder and gives its handle
// and name, or -1 with the error pending.
int CreateTemporary(std::string_view name, char (&temporary)[PATH_MAX]) {
  char path[PATH_MAX];
  if (!SystemName(name, path)) {
    Fail(FileErrorCode(name.size() >= PATH_MAX ? ENAMETOOLONG : ENOENT, FileAction::kCreate, name));
    return -1;
  }
  // A folder where the file belongs is refused here, where it is created.
  struct stat status;
  int result;
  do {
    result = ::lstat(path, &status);
  } while (result != 0 && errno == EINTR);
  if (result == 0 && S_ISDIR(status.st_mode)) {
    Fail(kAccessDenied);
    return -1;
  }
  std::size_t folder = name.rfind('/');
  folder = folder == std::string_view::npos ? 0 : folder + 1;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char suffix[64];
    int length = std::snprintf(suffix, sizeof suffix, ".mirovant-%ld-%u-%ld.tmp", static_cast<long>(::getpid()),
                               ++counter, static_cast<long>(now.tv_nsec));
    if (folder + static_cast<std::size_t>(length) >= PATH_MAX) {
      Fail(FileErrorCode(ENAMETOOLONG, FileAction::kCreate, name));
      return -1;
    }
    std::memcpy(temporary, path, folder);
    std::memcpy(temporary + folder, suffix, static_cast<std::size_t>(length) + 1);
    int handle;
    do {
      handle = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0) return handle;
    if (errno != EEXIST) {
      Fail(FileErrorCode(errno, FileAction::kCreate, name));
      return -1;
    }
  }
  Fail(FileErrorCode(EEXIST, FileAction::kCreate, name));
  return -1;
}

// Renames the temporary file to the final name; removes it when that fails.
void Rename(const char* temporary, std::string_view name) {
  char path[PATH_MAX];
  if (SystemName(name, path) && ::rename(temporary, path) == 0) return;
  Fail(FileErrorCode(errno, FileAction::kCreate, name));
  ::unlink(temporary);
}

// Hands the bytes to the system; a write that takes nothing is a full medium.
// Returns how many bytes are left: none, unless the write failed or was
// broken off by a keyboard interrupt.
int WriteAll(int handle, const unsigned char* bytes, int count) {
  while (count > 0 && PendingError == 0) {
    ssize_t written = ::write(handle, bytes, static_cast<std::size_t>(count));
    if (written < 0) {
      if (errno != EINTR) Fail(FileErrorCode(errno, FileAction::kWrite));
      if (errno == EINTR && InterruptPending) break;  // the guard ends the run
    } else if (written == 0) {
      Fail(kDiskWriteError);
    } else {
      bytes += written;
      count -= static_cast<int>(written);
    }
  }
  return count;
}

// Bytes an interrupt kept from the system stay at the front of the buffer,
// so the interrupt still delivers them.
void Flush(TextStream& stream) {
  ConsoleGuard guard;
  int left = WriteAll(stream.handle, stream.buffer, stream.fill);
  if (left > 0 && PendingError == 0) std::memmove(stream.buffer, stream.buffer + stream.fill - left, static_cast<std::size_t>(left));
  stream.fill = PendingError == 0 ? left : 0;
}

void Put(TextStream& stream, const char* bytes, int count) {
  if (PendingError != 0) return;
  if (stream.state != StreamState::kWriting) return Fail(kNotOpenForOutput);
  ConsoleGuard guard;
  while (count > 0) {
    int room = stream.block - stream.fill;
    int n = count < room ? count : room;
    std::memcpy(stream.buffer + stream.fill, bytes, static_cast<std::size_t>(n));
    stream.fill += n;
    bytes += n;
    count -= n;
    if (stream.fill == stream.block) Flush(stream);
    if (PendingError != 0 || InterruptPending) return;
  }
}

void PutPadding(TextStream& stream, int width, int length) {
  static constexpr char kBlanks[] = "                                ";
  for (int pad = width - length; pad > 0 && PendingError == 0;) {
    int n = pad < 32 ? pad : 32;
    Put(stream, kBlanks, n);
    pad -= n;
  }
}

// Refills an empty read buffer; the slow side of Peek. A regular file is
// read in large blocks, the console 128 bytes at a time, so that it takes
// no more of its input than the lines it reads.
int Refill(TextStream& stream) {
  if (PendingError != 0) return kEndOfData;
  if (stream.state != StreamState::kReading) {
    Fail(kNotOpenForInput);
    return kEndOfData;
  }
  if (stream.position < stream.fill) return stream.buffer[stream.position];
  if (stream.physicalEnd) return kEndOfData;
  ssize_t n;
  do {
    n = ::read(stream.handle, stream.buffer, static_cast<std::size_t>(stream.block));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    Fail(FileErrorCode(errno, FileAction::kRead));
    return kEndOfData;
  }
  stream.position = 0;
  stream.fill = static_cast<int>(n);
  if (n == 0) {
    stream.physicalEnd = true;
    return kEndOfData;
  }
  return stream.buffer[0];
}

// The byte at the read position, or kEndOfData at the physical end, at a
// byte 26, on a stream not open for reading, or once an error is pending.
inline int Peek(TextStream& stream) {
  int c = Readable(stream) && stream.position < stream.fill ? stream.buffer[stream.position] : Refill(stream);
  return c == kEndOfText ? kEndOfData : c;
}

void Advance(TextStream& stream) { ++stream.position; }

void SkipWhite(TextStream& stream) {
  for (;;) {
    if (Readable(stream)) {
      const unsigned char* p = stream.buffer + stream.position;
      const unsigned char* end = stream.buffer + stream.fill;
      while (p < end && *p <= 32 && *p != kEndOfText) ++p;
      stream.position = static_cast<int>(p - stream.buffer);
      if (p < end) return;  // a character above 32, or a byte 26
    }
    if (!IsWhite(Peek(stream))) return;  // refilled: the end, or a byte to look at
  }
}

// Past the next line end: CR, CR LF or LF.
void PassLineEnd(TextStream& stream) {
  for (;;) {
    if (Readable(stream)) {
      const unsigned char* p = stream.buffer + stream.position;
      const unsigned char* end = stream.buffer + stream.fill;
      while (p < end && *p != kCarriageReturn && *p != kLineFeed && *p != kEndOfText) ++p;
      stream.position = static_cast<int>(p - stream.buffer);
    }
    int c = Peek(stream);
    if (c == kEndOfData) return;
    Advance(stream);
    if (c == kLineFeed) return;
    if (c == kCarriageReturn) {
      if (Peek(stream) == kLineFeed) Advance(stream);
      return;
    }
  }
}

// The next token of at most limit characters above 32; empty at the end of
// the data. The character after it stays in the stream. A token that lies
// in the buffer together with the byte that ends it is taken where it
// stands; one that runs to the buffer's end is gathered into copy.
std::string_view ReadToken(TextStream& stream, char* copy, int limit) {
  SkipWhite(stream);
  if (Readable(stream)) {
    const unsigned char* start = stream.buffer + stream.position;
    int room = stream.fill - stream.position;
    int scan = room < limit ? room : limit;
    int n = 0;
    while (n < scan && start[n] > 32) ++n;
    if (n < room || n == limit) {
      stream.position += n;
      return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(n)};
    }
  }
  int n = 0;
  for (int c; n < limit && (c = Peek(stream)) > 32; Advance(stream)) copy[n++] = static_cast<char>(c);
  return {copy, static_cast<std::size_t>(n)};
}

}  // namespace

void OpenForReading(TextStream& stream, std::string_view name, Where where) {
  if (stream.state != StreamState::kClosed) Close(stream, where);
  stream.handle = OpenToRead(name);
  Check(where);
  stream.state = StreamState::kReading;
  stream.terminal = false;
  stream.physicalEnd = false;
  stream.position = stream.fill = 0;
  stream.block = kFileReadSize;  // a regular file: how it is read cannot be seen
}

void OpenForReading(ByteFile& file, std::string_view name, Where where) {
  if (file.open) Close(file, where);
  file.handle = OpenToRead(name);
  Check(where);
  struct stat status {};
  int result;
  do {
    result = ::fstat(file.handle, &status);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    Fail(FileErrorCode(errno, FileAction::kOpen));
    CloseHandle(file.handle, FileAction::kClose);
    Check(where);
  }
  file.open = true;
  file.position = 0;
  file.size = status.st_size;
  file.next = file.fill = 0;
}

void CreateForWriting(TextStream& stream, std::string_view name, Where where) {
  if (stream.state != StreamState::kClosed) Close(stream, where);
  int slot = 0;
  while (slot < kUnfinishedCapacity && UnfinishedFiles[slot].used) ++slot;
  if (slot == kUnfinishedCapacity) {
    Fail(kTooManyOpenFiles);
    Check(where);
  }
  Unfinished& file = UnfinishedFiles[slot];
  {
    // The file exists from its creation on, so an interrupt must wait until
    // it is recorded: only then does the stop remove it.
    ConsoleGuard guard;
    stream.handle = CreateTemporary(name, file.temporary);
    if (stream.handle >= 0) {
      std::memcpy(file.final_name, name.data(), name.size());  // fits: CreateTemporary took it
      file.final_name[name.size()] = '\0';
      file.used = true;
    }
  }
  Check(where);
  stream.unfinished = slot;
  // Nobody sees the temporary file being written, and a run that stops
  // removes it: its blocks may be large.
  stream.block = kFileReadSize;
  stream.terminal = false;
  stream.state = StreamState::kWriting;
  stream.position = stream.fill = 0;
}

void CreateForWritingInPlace(TextStream& stream, std::string_view name, Where where) {
  if (stream.state != StreamState::kClosed) Close(stream, where);
  char temporary[PATH_MAX];
  {
    // Nothing records the temporary file for removal, so an interrupt waits
    // until it has taken its name.
    ConsoleGuard guard;
    stream.handle = CreateTemporary(name, temporary);
    if (stream.handle >= 0) Rename(temporary, name);
  }
  if (stream.handle >= 0 && PendingError != 0) CloseHandle(stream.handle, FileAction::kClose);
  Check(where);
  stream.unfinished = -1;
  stream.block = kTextBufferSize;  // what is written stays after a stop, block by block
  stream.terminal = false;
  stream.state = StreamState::kWriting;
  stream.position = stream.fill = 0;
}

void CreateIfMissing(std::string_view name, Where where) {
  char path[PATH_MAX];
  if (!SystemName(name, path)) {
    Fail(FileErrorCode(name.size() >= PATH_MAX ? ENAMETOOLONG : ENOENT, FileAction::kCreate, name));
  } else {
    int handle;
    do {
      handle = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0) {
      CloseHandle(handle, FileAction::kClose);
    } else if (errno != EEXIST) {  // there already, or a link: left as it is
      Fail(FileErrorCode(errno, FileAction::kCreate, name));
    }
  }
  Check(where);
}

void RemoveUnfinishedFiles() {
  for (Unfinished& file : UnfinishedFiles) {
    if (file.used) ::unlink(file.temporary);
    file.used = false;
  }
}

namespace {

// Hands the bytes of a stream being written to the system and closes its
// handle. The record of its temporary file stays with the stream.
void CloseHandleOf(TextStream& stream) {
  if (stream.state == StreamState::kClosed) return Fail(kFileNotOpen);
  bool writing = stream.state == StreamState::kWriting;
  if (writing) Flush(stream);
  CloseHandle(stream.handle, writing ? FileAction::kClose : FileAction::kRead);
  if (!writing) stream.unfinished = -1;
  stream.state = StreamState::kClosed;
  stream.position = stream.fill = 0;
}

// Gives the stream's finished temporary file its name. Once the file is
// renamed its record goes; when the rename fails the stop removes it.
void NameFinished(TextStream& stream) {
  if (stream.unfinished >= 0 && PendingError == 0) {
    Unfinished& file = UnfinishedFiles[stream.unfinished];
    Rename(file.temporary, file.final_name);
    if (PendingError == 0) file.used = false;
  }
  stream.unfinished = -1;
}

}  // namespace

void Close(TextStream& stream, Where where) {
  if (PendingError == 0) {
    CloseHandleOf(stream);
    NameFinished(stream);
  }
  Check(where);
}

void Finish(TextStream& stream, Where where) {
  if (PendingError == 0) CloseHandleOf(stream);
  Check(where);
}

void PutInPlace(TextStream& stream, Where where) {
  if (PendingError == 0) {
    if (stream.state != StreamState::kClosed || stream.unfinished < 0) {
      Fail(kFileNotOpen);
    } else {
      NameFinished(stream);
    }
  }
  Check(where);
}

void Close(ByteFile& file, Where where) {
  if (PendingError == 0) {
    if (!file.open) {
      Fail(kFileNotOpen);
    } else {
      CloseHandle(file.handle, FileAction::kRead);
      file.open = false;
    }
  }
  Check(where);
}

void WriteText(TextStream& stream, std::string_view text, Where where) {
  Put(stream, text.data(), static_cast<int>(text.size()));
  Check(where);
}

void WriteCharacter(TextStream& stream, unsigned char character, int width, Where where) {
  PutPadding(stream, width, 1);
  char c = static_cast<char>(character);
  Put(stream, &c, 1);
  Check(where);
}

void WriteInteger(TextStream& stream, std::int32_t value, int width, Where where) {
  char text[12];
  int length = FormatInteger(value, text);
  PutPadding(stream, width, length);
  Put(stream, text, length);
  Check(where);
}

void WriteReal(TextStream& stream, long double value, int width, int decimals, Where where) {
  char text[kRealTextCapacity];
  int length = FormatReal(value, decimals, text);
  PutPadding(stream, width, length);
  Put(stream, text, length);
  Check(where);
}

void EndLine(TextStream& stream, Where where) {
  static constexpr char kLineEnd[] = {13, 10};
  Put(stream, kLineEnd, 2);
  if (stream.terminal && PendingError == 0) Flush(stream);
  Check(where);
}

String255 ReadLine(TextStream& stream, Where where) {
  String255 line;
  for (int c; line.size() < String255::kCapacity && (c = Peek(stream)) != kEndOfData && c != kCarriageReturn &&
              c != kLineFeed;
       Advance(stream))
    line.Append(static_cast<char>(c));
  PassLineEnd(stream);
  Check(where);
  return line;
}

void SkipLineGeneral(TextStream& stream, Where where) {
  PassLineEnd(stream);
  Check(where);
}

std::int32_t ReadIntegerGeneral(TextStream& stream, Where where) {
  char copy[kIntegerTokenLimit];
  std::string_view token = ReadToken(stream, copy, kIntegerTokenLimit);
  std::int32_t value = 0;
  if (!token.empty() && !ParseInteger(token, value)) {
    value = 0;
    Fail(kInvalidNumericFormat);
  }
  Check(where);
  return value;
}

long double ReadRealGeneral(TextStream& stream, Where where) {
  char copy[kRealTokenLimit];
  std::string_view token = ReadToken(stream, copy, kRealTokenLimit);
  long double value = 0;
  if (!token.empty() && !ParseReal(token, value)) {
    value = 0;
    Fail(kInvalidNumericFormat);
  }
  Check(where);
  return value;
}

bool AtEndGeneral(TextStream& stream, Where where) {
  SkipWhite(stream);
  bool end = Peek(stream) == kEndOfData;
  Check(where);
  return end;
}

bool AtEnd(const ByteFile& file) { return file.position >= file.size; }

std::uint8_t ReadByte(ByteFile& file, Where where) {
  if (PendingError == 0 && !file.open) Fail(kNotOpenForInput);
  if (PendingError == 0 && file.position >= file.size) Fail(kDiskReadError);
  if (PendingError == 0 && file.next == file.fill) {
    ssize_t n;
    do {
      n = ::read(file.handle, file.buffer, kByteBufferSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail(FileErrorCode(errno, FileAction::kRead));
    if (n == 0) Fail(kDiskReadError);  // the file shrank while it was read
    file.next = 0;
    file.fill = n > 0 ? static_cast<int>(n) : 0;
  }
  Check(where);
  ++file.position;
  return file.buffer[file.next++];
}

void Deliver(TextStream& stream, Where where) {
  if (PendingError == 0 && stream.state == StreamState::kWriting) Flush(stream);
  Check(where);
}

}  // namespace mirovant
