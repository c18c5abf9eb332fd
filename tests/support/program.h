// Runs the real mirovant program in a scratch directory and captures what
// it prints, for the tests that check whole runs byte for byte.
#pragma once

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

// The console lines the program prints before any sample is taken.
inline constexpr const char* kBanner =
    "\r\nMirovant syntax: mirovant.exe [input_file] [>output_file]\r\nRunning Mirovant ...\r\n\r\n";

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The path of the program under test.
const char* ProgramPath();

}  // namespace mirovant::test
