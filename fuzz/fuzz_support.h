// What the fuzz targets share: a private scratch directory, a child process
// for the code that ends the run, and the check that stops a target with a
// report when an invariant fails.
//
// A run-time error ends the process by design, so the code that reads real
// files runs in a forked child: its exit status is the run-time error
// number, and its standard output (a pipe) what it printed. The fuzzer
// itself keeps going.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mirovant::fuzz {

// A directory of this process's own, made at the first call and removed at
// exit. Children run with it as their current directory.
const std::string& ScratchDir();

// The path of name in the scratch directory.
std::string ScratchPath(const std::string& name);

// Writes bytes to name in the scratch directory, replacing it.
void WriteScratchFile(const std::string& name, std::string_view bytes);

// Reads name in the scratch directory whole; empty when it cannot.
std::string ReadScratchFile(const std::string& name);

// A fork costs far more than one input's work, so the checks that need a
// child run on a fixed share of the inputs: true for about one in eight,
// always the same for the same bytes.
bool ChosenForChild(const std::uint8_t* data, std::size_t size);

struct ChildResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // everything written to standard output
};

// Runs body in a child process whose current directory is the scratch
// directory and whose standard output is a pipe, after the start-up of a
// run. The child ends with EndRun(0) when body returns, or however body
// ends the run.
ChildResult RunInChild(const std::function<void()>& body);

// Prints the failed invariant and aborts, which the fuzzer reports with the
// input that made it.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

// The run-time error number of the line "Runtime error NNN at UUUU:LLLL."
// CR LF that ends text, or -1 when text does not end with such a line.
int TrailingRunErrorCode(std::string_view text);

}  // namespace mirovant::fuzz

#define FUZZ_CHECK(condition, what)                                                             \
  do {                                                                                          \
    if (!(condition)) ::mirovant::fuzz::Fail(__FILE__, __LINE__, std::string(#condition) + ": " + (what)); \
  } while (0)
