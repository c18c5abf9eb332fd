/*
 * Gives fuzz targets files in one temporary directory per process and runs code that may end the
 * process in a forked child. The directory's path is fixed at first use, and the file helpers and
 * the child build on it. A child's output comes back through a pipe and its end as one number,
 * which a target can compare with the code parsed from the output's last line.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_error_line.h"
#include "textio/textio.h"

namespace mirovant::fuzz {

const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirovant-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    // The exit handler is a plain function pointer and can capture nothing, so the path lives in a
    // static.
    static std::string removed;
    removed = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed, ignored);
    });
    return pattern;
  }();
  return dir;
}

std::string ScratchPath(const std::string& name) { return ScratchDir() + "/" + name; }

std::string ReadScratchFile(const std::string& name) {
  std::ifstream in(ScratchPath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ChosenForChild(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  // Empty input keeps the starting value, whose remainder is 5, so it is not chosen.
  return hash % 8 == 0;
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::string path = ScratchPath(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(__FILE__, __LINE__, "cannot create " + path);
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Fail(__FILE__, __LINE__, "cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

ChildResult RunInChild(const std::function<void()>& body) {
  // Resolved before the fork, since a first call in the child would make a separate directory.
  const std::string& dir = ScratchDir();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) Fail(__FILE__, __LINE__, "pipe failed");
  // Text still buffered here would be copied into the child and could be printed twice, once into
  // the pipe.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) Fail(__FILE__, __LINE__, "fork failed");
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    if (::chdir(dir.c_str()) != 0) std::_Exit(126);
    StartRun();
    body();
    EndRun(0);
  }
  ::close(out[1]);
  ChildResult result;
  char buffer[4096];
  // The fuzzer's own timer interrupts system calls: repeat them.
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero comes once all write ends are closed, hence the parent's own close above. Reading
    // precedes waiting because a child blocked on a full pipe would never exit.
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 106 gives 106; an abort, signal 6, gives 134.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n%s:%d: invariant failed: %s\n", file, line, what.c_str());
  std::abort();
}

int TrailingRunErrorCode(std::string_view text) {
  // On shorter text the subtraction below would wrap round.
  if (text.size() < test::kRunErrorLineLength) return -1;
  auto line = test::ParseRunErrorLine(text.substr(text.size() - test::kRunErrorLineLength));
  return line ? line->code : -1;
}

}  // namespace mirovant::fuzz

// Before the first input: the start-up of a run (working precision, console
// streams) for the code that runs in the fuzzer's own process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mirovant::StartRun();
  mirovant::fuzz::ScratchDir();
  return 0;
}
