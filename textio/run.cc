// Start-up, the two ends of a run, and the mapping of system errors.
#include <fcntl.h>
#include <fenv.h>
#include <fpu_control.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "textio/console.h"
#include "textio/textio.h"

namespace mirovant {

volatile std::sig_atomic_t ConsoleBusy = 0;
volatile std::sig_atomic_t InterruptPending = 0;

namespace {

constexpr int kInterruptStatus = 255;
volatile std::sig_atomic_t Interrupting = 0;

// Hands the bytes to the console, ignoring failures: used only on the way out.
void DeliverRaw(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

void DeliverConsole() {
  if (StandardOutput.state == StreamState::kWriting) DeliverRaw(StandardOutput.buffer, static_cast<std::size_t>(StandardOutput.fill));
  StandardOutput.fill = 0;
}

void OnInterrupt(int) {
  if (Interrupting) std::_Exit(kInterruptStatus);  // a second Ctrl-C while delivering
  if (ConsoleBusy) {
    InterruptPending = 1;
    return;
  }
  Interrupt();
}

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

bool DirectoryOfExists(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ::access(".", F_OK) == 0;
  if (slash == 0) return true;
  char directory[PATH_MAX];
  if (slash >= sizeof directory) return false;
  std::memcpy(directory, name.data(), slash);
  directory[slash] = '\0';
  struct stat status;
  return ::stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void Interrupt() {
  Interrupting = 1;
  DeliverConsole();
  std::_Exit(kInterruptStatus);
}

int FileErrorCode(int error, FileAction action, std::string_view name) {
  bool writing = action == FileAction::kCreate || action == FileAction::kWrite || action == FileAction::kClose;
  switch (error) {
    case ENOENT:
      return action == FileAction::kOpen && DirectoryOfExists(name) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskWriteError;
    case EIO:
      return writing ? kDiskWriteError : kDiskReadError;
    default:
      if (error > 0 && error < 100) return error;
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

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

void StartRun() {
  // Working precision: extended significand, round to nearest. Exceptions
  // stay masked; Store, Divide and SquareRoot test for their failures.
  fpu_control_t control;
  _FPU_GETCW(control);
  control = static_cast<fpu_control_t>((control & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED);
  control = static_cast<fpu_control_t>(control & ~(_FPU_RC_DOWN | _FPU_RC_UP | _FPU_RC_ZERO));
  _FPU_SETCW(control);
  std::fesetround(FE_TONEAREST);

  StandardInput = TextStream{};
  StandardInput.handle = STDIN_FILENO;
  StandardInput.state = StreamState::kReading;
  StandardOutput = TextStream{};
  StandardOutput.handle = STDOUT_FILENO;
  StandardOutput.state = StreamState::kWriting;
  struct stat status;
  StandardOutput.terminal = ::fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
  PendingError = 0;

  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  // A closed pipe is a failed write (run-time error 32), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
}

void EndRun(int status, Where where) {
  Deliver(StandardOutput, where);
  std::_Exit(status);
}

void RunError(int code, Where where) {
  DeliverConsole();
  char message[40] = "Runtime error ";
  int n = static_cast<int>(std::strlen(message));
  message[n++] = static_cast<char>('0' + code / 100 % 10);
  message[n++] = static_cast<char>('0' + code / 10 % 10);
  message[n++] = static_cast<char>('0' + code % 10);
  std::memcpy(message + n, " at ", 4);
  n += 4;
  FormatLocation(where, message + n);
  n += 9;
  message[n++] = '.';
  message[n++] = '\r';
  message[n++] = '\n';
  DeliverRaw(reinterpret_cast<const unsigned char*>(message), static_cast<std::size_t>(n));
  std::_Exit(code);
}

}  // namespace mirovant
