// Start-up: the console streams, the working precision and the keyboard
// interrupt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "textio/console.h"
#include "textio/textio.h"

namespace mirovant {

volatile std::sig_atomic_t ConsoleBusy = 0;
volatile std::sig_atomic_t InterruptPending = 0;

namespace {

constexpr int kInterruptStatus = 255;
volatile std::sig_atomic_t Interrupting = 0;

void OnInterrupt(int) {
  if (Interrupting) std::_Exit(kInterruptStatus);  // a second Ctrl-C while delivering
  if (ConsoleBusy) {
    InterruptPending = 1;
    return;
  }
  Interrupt();
}

// A console stream in the state of a new TextStream, open. Only the state
// is set: the buffer needs no clearing, and clearing it would bring 64 KB
// of memory into use that the console's 128-byte blocks never touch.
void OpenConsoleStream(TextStream& stream, int handle, StreamState state) {
  stream.handle = handle;
  stream.state = state;
  stream.terminal = false;
  stream.physicalEnd = false;
  stream.position = 0;
  stream.fill = 0;
  stream.block = kTextBufferSize;
  stream.unfinished = -1;
}

}  // namespace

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

void Interrupt() {
  // The temporary files go first: a second Ctrl-C ends the run at once
  // when the delivery has begun, and must not leave them behind.
  RemoveUnfinishedFiles();
  Interrupting = 1;
  DeliverConsole();
  std::_Exit(kInterruptStatus);
}

void BeginLastDelivery() { Interrupting = 1; }

void StartRun() {
  // The interrupt first: from here on a Ctrl-C ends the run with 255.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  // A closed pipe is a failed write (run-time error 32), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // So is a file that reaches the file size limit: its write fails, as on a
  // full medium, and the run removes its temporary files.
  std::signal(SIGXFSZ, SIG_IGN);

  // A standard descriptor that the caller closed is opened on /dev/null, so
  // that no file the run opens takes its number: the list would receive
  // the report, or be read as the console sample.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
  }

  SetWorkingPrecision();

  OpenConsoleStream(StandardInput, STDIN_FILENO, StreamState::kReading);
  OpenConsoleStream(StandardOutput, STDOUT_FILENO, StreamState::kWriting);
  struct stat status;
  StandardOutput.terminal = ::fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
  PendingError = 0;
}

}  // namespace mirovant
