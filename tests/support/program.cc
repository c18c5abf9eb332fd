#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirovant::test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mirovant-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken permissions away; give them back before removing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::File(const std::string& name) const { return path_ + "/" + name; }
void ScratchDir::Write(const std::string& name, const std::string& bytes) const { WriteFile(File(name), bytes); }
std::string ScratchDir::Read(const std::string& name) const { return ReadFile(File(name)); }
bool ScratchDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

const char* ProgramPath() { return MIROVANT_BINARY; }

namespace {

// The null-terminated argument vector execv takes, pointing into text.
std::vector<char*> ExecArguments(std::vector<std::string>& text) {
  std::vector<char*> pointers;
  for (auto& a : text) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Child {
  pid_t pid = -1;
  int input = -1;   // write end of the child's standard input
  int output = -1;  // read end of the child's standard output
};

// Standard output goes to a pipe, or to output_fd when that is given.
Child Spawn(const std::string& dir, const std::vector<std::string>& argv_text, int output_fd = -1) {
  // A program that stops before reading its input closes the pipe under our
  // write: that must end the write, not the test.
  static const bool ignoring_broken_pipes = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)ignoring_broken_pipes;
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> text = argv_text;
  std::vector<char*> argv = ExecArguments(text);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(output_fd >= 0 ? output_fd : out_pipe[1], STDOUT_FILENO);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    if (output_fd > STDOUT_FILENO) ::close(output_fd);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  return {pid, in_pipe[1], out_pipe[0]};
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True while the process sits in the system call number on the file
// descriptor fd, as the kernel reports its current system call.
bool BlockedIn(pid_t pid, long call, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first_argument;
  in >> number >> first_argument;
  return in && number == call && first_argument == "0x" + std::to_string(fd);
}

bool BlockedReadingInput(pid_t pid) { return BlockedIn(pid, SYS_read, 0); }

// True once no SIGINT is pending for the process any more: it has been
// taken, and the system call it interrupted has returned.
bool InterruptTaken(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  constexpr unsigned long kInterruptBit = 1ul << (SIGINT - 1);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return true;
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if (std::stoul(line.substr(7), nullptr, 16) & kInterruptBit) return false;
    }
  }
  return true;
}

std::vector<std::string> ProgramArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{ProgramPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The input is written whole before the output is read: the sizes the tests
// use fit the pipe, so this cannot block.
RunResult RunToEnd(const std::string& dir, const std::vector<std::string>& argv, const std::string& input,
                   int output_fd = -1) {
  Child child = Spawn(dir, argv, output_fd);
  const char* data = input.data();
  std::size_t left = input.size();
  while (left > 0) {
    ssize_t n = ::write(child.input, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(child.input);
  RunResult result;
  result.out = ReadAll(child.output);
  result.status = WaitFor(child.pid);
  return result;
}

}  // namespace

RunResult RunCommand(const std::string& dir, const std::vector<std::string>& argv, const std::string& input) {
  return RunToEnd(dir, argv, input);
}

RunResult RunProgram(const std::string& dir, const RunOptions& options) {
  const std::vector<std::string> argv = ProgramArgv(options.args);
  if (options.output_file.empty()) return RunToEnd(dir, argv, options.input);
  int fd = ::open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + options.output_file);
  RunResult result = RunToEnd(dir, argv, options.input, fd);
  ::close(fd);
  return result;
}

RunResult RunProgram(const std::string& dir, std::vector<std::string> args, std::string input) {
  RunOptions options;
  options.args = std::move(args);
  options.input = std::move(input);
  return RunProgram(dir, options);
}

RunResult RunInterruptedAtInput(const std::string& dir, const std::vector<std::string>& args) {
  Child child = Spawn(dir, ProgramArgv(args));
  // Poll for up to ten seconds; the program reaches its first console read
  // within milliseconds.
  for (int i = 0; i < 10000 && !BlockedReadingInput(child.pid); ++i) ::usleep(1000);
  ::kill(child.pid, SIGINT);
  RunResult result;
  result.out = ReadAll(child.output);
  result.status = WaitFor(child.pid);
  ::close(child.input);
  return result;
}

RunResult RunInterruptedAtOutput(const std::string& dir, const std::vector<std::string>& args,
                                 std::size_t* bytes_in_pipe) {
  Child child = Spawn(dir, ProgramArgv(args));
  ::close(child.input);
  // Blocked: in a write to standard output with the pipe full.
  const int capacity = ::fcntl(child.output, F_GETPIPE_SZ);
  int held = 0;
  for (int i = 0; i < 10000; ++i) {
    if (::ioctl(child.output, FIONREAD, &held) == 0 && held == capacity && BlockedIn(child.pid, SYS_write, 1)) break;
    ::usleep(1000);
  }
  *bytes_in_pipe = static_cast<std::size_t>(held);
  ::kill(child.pid, SIGINT);
  // Reading now could let the blocked write finish before the signal is
  // taken; wait until it has been.
  for (int i = 0; i < 10000 && !InterruptTaken(child.pid); ++i) ::usleep(1000);
  RunResult result;
  result.out = ReadAll(child.output);
  result.status = WaitFor(child.pid);
  return result;
}

RunResult RunOnTerminalUntilInput(const std::string& dir, const std::vector<std::string>& args) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) throw std::runtime_error("no pseudo-terminal");
  termios mode;
  ::tcgetattr(terminal, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(terminal, TCSANOW, &mode);

  Child child = Spawn(dir, ProgramArgv(args), terminal);
  ::close(terminal);
  ::close(child.output);
  for (int i = 0; i < 10000 && !BlockedReadingInput(child.pid); ++i) ::usleep(1000);

  // The terminal passes the bytes on asynchronously: take what comes until
  // it has been quiet for a while.
  RunResult result;
  pollfd ready{master, POLLIN, 0};
  char buffer[4096];
  while (::poll(&ready, 1, 200) > 0) {
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::kill(child.pid, SIGINT);
  result.status = WaitFor(child.pid);
  ::close(child.input);
  ::close(master);
  return result;
}

CapturedRun RunCapturing(const std::string& dir, const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment) {
  ScratchDir files;
  files.Write("in", input);
  std::vector<std::string> text = argv;
  std::vector<char*> args = ExecArguments(text);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = ::open(files.File("in").c_str(), O_RDONLY);
    int out = ::open(files.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(files.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    for (const std::string& entry : environment) {
      std::size_t eq = entry.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(entry.c_str());
      } else {
        ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
      }
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  CapturedRun run;
  run.status = WaitFor(pid);
  run.out = files.Read("out");
  run.err = files.Read("err");
  return run;
}

}  // namespace mirovant::test
