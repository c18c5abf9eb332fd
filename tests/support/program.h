// Runs the real mirovant program in a scratch directory and captures what
// it prints, for the tests that check whole runs byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mirovant::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

struct RunResult {
  std::string out;  // everything written to standard output
  int status = -1;  // exit status, or 128 + signal number
};

struct RunOptions {
  std::vector<std::string> args;  // the arguments after the program name
  std::string input;              // standard input (a pipe, closed after it)
  // When set, standard output goes to this file instead of being captured.
  std::string output_file;
};

// Runs the program with the directory dir as its current directory.
RunResult RunProgram(const std::string& dir, const RunOptions& options);
RunResult RunProgram(const std::string& dir, std::vector<std::string> args, std::string input = {});

// Runs the command argv (argv[0] is a path, not searched for) with the
// directory dir as its current directory, like RunProgram: input on a pipe
// closed after it, standard output captured.
RunResult RunCommand(const std::string& dir, const std::vector<std::string>& argv, const std::string& input = {});

// Runs the program with standard input a pipe that is never written to nor
// closed, waits until the program blocks reading it, sends it SIGINT and
// captures everything it printed.
RunResult RunInterruptedAtInput(const std::string& dir, const std::vector<std::string>& args);

// Runs the program with its standard output a pipe that is not read until
// the program blocks writing to it; then sends SIGINT, waits until the
// program has taken the signal, and captures everything. *bytes_in_pipe is
// what the pipe held when the program blocked.
RunResult RunInterruptedAtOutput(const std::string& dir, const std::vector<std::string>& args,
                                 std::size_t* bytes_in_pipe);

// Runs the program with its standard output a terminal (a pseudo-terminal
// without any translation) and standard input a pipe that stays open. out is
// what reached the terminal by the time the program blocks reading its
// input; then the program is sent SIGINT and status is its exit status.
// Throws std::runtime_error when the system has no pseudo-terminals.
RunResult RunOnTerminalUntilInput(const std::string& dir, const std::vector<std::string>& args);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The path of the program under test.
const char* ProgramPath();

// A command's standard output and standard error, and its exit status.
struct CapturedRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// Runs argv (argv[0] is a path) in dir with the input as standard input;
// environment entries "NAME=value" are added to the test's own, and a bare
// "NAME" removes that variable. Input and output go through files, so any
// sizes work.
CapturedRun RunCapturing(const std::string& dir, const std::vector<std::string>& argv, const std::string& input = {},
                         const std::vector<std::string>& environment = {});

}  // namespace mirovant::test
