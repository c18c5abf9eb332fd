// Whole runs that end in a run-time error or a keyboard interrupt: the last
// line, the exit status, and the console output before it delivered whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/report.h"
#include "support/run_error.h"

namespace mirovant::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSeriesOfA = " 97\r\n 32\r\n";

// The location of the run-time error line of `code` that ends the output
// after exactly `before`, the run having ended with status `code`; "" after
// a failure when the output is not of that form.
std::string RunErrorLocation(const RunResult& r, const std::string& before, int code) {
  std::string location;
  EXPECT_TRUE(EndsWithRunError(r, before, code, &location));
  return location;
}

void SampleA(const ScratchDir& dir) { dir.Write("a.txt", "a"); }
void IntoMissingDirectory(const ScratchDir& dir, const std::string& name) {
  fs::create_symlink("missing/" + name, dir.File(name));
}

struct FaultCase {
  const char* what;
  void (*setup)(const ScratchDir&);
  std::vector<std::string> args;
  int code;  // the error line follows the banner at once
};

// Access refused (5) comes from a directory standing where a file is read or
// created: only regular files are read, and a file is never created over a
// directory. A list that is a dangling link is missing (2): the run never
// creates a file through a link. (A link planted where the run writes a file
// is replaced, not written through: tests/driver/faults_survived_test.cc.)
const FaultCase kFaults[] = {
    {"list is a directory",
     [](const ScratchDir& d) {
       fs::create_directory(d.File("mirovant.lst"));
       SampleA(d);
     },
     {"a"}, 5},
    {"list links into a missing directory",
     [](const ScratchDir& d) {
       IntoMissingDirectory(d, "mirovant.lst");
       SampleA(d);
     },
     {"a"}, 2},
    {"capture file is a directory", [](const ScratchDir& d) { fs::create_directory(d.File("unknown.txt")); }, {},
     5},
    {"data-series file is a directory",
     [](const ScratchDir& d) {
       SampleA(d);
       fs::create_directory(d.File("a.dat"));
     },
     {"a"}, 5},
    {"profile file is a directory",
     [](const ScratchDir& d) {
       SampleA(d);
       fs::create_directory(d.File("a.lng"));
     },
     {"a"}, 5},
    {"listed profile file is a directory",
     [](const ScratchDir& d) {
       SampleA(d);
       fs::create_directory(d.File("dir.lng"));
       d.Write("mirovant.lst", "Dir dir\r\n");
     },
     {"a"}, 5},
};

const FaultCase& Fault(const std::string& what) {
  for (const FaultCase& c : kFaults)
    if (what == c.what) return c;
  throw std::invalid_argument(what);
}

std::string RunFault(const FaultCase& c) {
  ScratchDir dir;
  c.setup(dir);
  return RunErrorLocation(RunProgram(dir.path(), c.args), kBanner, c.code);
}

TEST(DriverFault, FileFaultsEndTheRunWithTheirCode) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    RunFault(c);
  }
}

// A list that is a directory is refused where it is opened, before the
// sample is looked at.
TEST(DriverFault, ListThatIsADirectoryIsRefusedAtItsOpen) {
  ScratchDir dir;
  Fault("list is a directory").setup(dir);
  RunErrorLocation(RunProgram(dir.path(), {"a"}), kBanner, 5);
  EXPECT_FALSE(dir.Exists("a.dat"));
  EXPECT_FALSE(dir.Exists("a.lng"));
}

// The list created empty before the failure stays, but the data series of
// a run that failed on its profile file does not take its name: the sample's
// files are left as they were, without a series beside the old profile.
TEST(DriverFault, FilesWrittenBeforeTheFaultStay) {
  ScratchDir dir;
  Fault("profile file is a directory").setup(dir);
  RunErrorLocation(RunProgram(dir.path(), {"a"}), kBanner, 5);
  EXPECT_FALSE(dir.Exists("a.dat"));
  EXPECT_EQ(dir.Read("mirovant.lst"), "");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.lng", "a.txt", "mirovant.lst"}));
  // With the folder gone the same run completes, and the series takes its
  // name after the profile.
  fs::remove(dir.File("a.lng"));
  EXPECT_EQ(RunProgram(dir.path(), {"a"}).status, 0);
  EXPECT_EQ(dir.Read("a.dat"), kSeriesOfA);
}

// The list cannot be created in a current directory that has been removed.
TEST(DriverFault, RemovedCurrentDirectoryGivesPathNotFound) {
  ScratchDir dir;
  fs::create_directory(dir.File("gone"));
  RunResult r = RunCommand(dir.path(), {"/bin/sh", "-c", "cd gone && rmdir \"$PWD\" && exec \"$0\" a", ProgramPath()});
  RunErrorLocation(r, kBanner, 3);
}

// Console input that cannot be read (a directory as standard input) fails
// after the prompt, with the capture file left created.
TEST(DriverFault, UnreadableConsoleGivesAccessDenied) {
  ScratchDir dir;
  RunResult r = RunCommand(dir.path(), {"/bin/sh", "-c", "exec \"$0\" < .", ProgramPath()});
  RunErrorLocation(r, kBanner + kPrompt, 5);
  EXPECT_TRUE(dir.Exists("unknown.txt"));
}

// Console output to a full device fails at its first line; only the status
// can be seen.
TEST(DriverFault, FullConsoleGivesDiskWriteError) {
  for (const auto& args : {std::vector<std::string>{"a", "b"}, std::vector<std::string>{"a"},
                           std::vector<std::string>{}}) {
    ScratchDir dir;
    SampleA(dir);
    RunOptions options;
    options.args = args;
    options.input = "abc\n\n";
    options.output_file = "/dev/full";
    EXPECT_EQ(RunProgram(dir.path(), options).status, 101) << args.size() << " arguments";
  }
}

// A malformed number in a listed profile file stops the run before the
// language's block; the skip message of the entry before it, which took the
// console output past one full buffer, is delivered whole.
TEST(DriverFault, MalformedNumberInAProfileGivesInvalidNumericFormat) {
  ScratchDir dir;
  SampleA(dir);
  dir.Write("mirovant.lst", "Nope nope.lng\r\nBad bad.lng\r\n");
  std::string profile;
  for (int i = 0; i < 15; ++i) profile += "% header\r\n";
  profile += " 32 abc\r\n";
  dir.Write("bad.lng", profile);
  RunResult r = RunProgram(dir.path(), {"a"});
  RunErrorLocation(r, kBanner + SkipMessage("nope.lng", "Nope"), 106);
  EXPECT_EQ(r.out.find("Bad"), std::string::npos);
}

// Ctrl-C while the program waits for console input: status 255, no message,
// and the banner and prompt delivered although they were still buffered.
TEST(DriverFault, InterruptAtConsoleInputEndsWithStatus255) {
  ScratchDir dir;
  RunResult r = RunInterruptedAtInput(dir.path(), {});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kBanner + kPrompt);
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos);
  EXPECT_TRUE(dir.Exists("unknown.txt"));
}

// Ctrl-C while console output waits for a full pipe: the block being handed
// over when the signal came and everything written after it are delivered,
// in order and without a gap.
TEST(DriverFault, InterruptAtBlockedConsoleOutputDeliversItWhole) {
  ScratchDir dir;
  SampleA(dir);
  std::string list;
  std::string full = kBanner;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    list.append("L").append(n).append(" m").append(n).append("\r\n");
    full += SkipMessage("m" + n + ".lng", "L" + n);
  }
  full += kNoDataReport;
  dir.Write("mirovant.lst", list);
  std::size_t in_pipe = 0;
  RunResult r = RunInterruptedAtOutput(dir.path(), {"a"}, &in_pipe);
  EXPECT_EQ(r.status, 255);
  ASSERT_GT(in_pipe, 0u);
  ASSERT_LT(in_pipe + 128, full.size());
  EXPECT_GE(r.out.size(), in_pipe + 128);
  std::size_t same = 0;
  while (same < r.out.size() && same < full.size() && r.out[same] == full[same]) ++same;
  EXPECT_EQ(same, r.out.size()) << "delivered \"" << r.out.substr(same, 40) << "\" where \""
                                << full.substr(same, 40) << "\" was written";
}

// Each failing place has its own location, the same in every run and
// whatever the code it fails with.
TEST(DriverFault, LocationsNameTheFailingPlace) {
  std::string list_read = RunFault(Fault("list is a directory"));
  std::string series_create = RunFault(Fault("data-series file is a directory"));
  ASSERT_FALSE(list_read.empty());
  ASSERT_FALSE(series_create.empty());
  EXPECT_NE(list_read, series_create);
  EXPECT_EQ(RunFault(Fault("data-series file is a directory")), series_create);
  EXPECT_NE(RunFault(Fault("listed profile file is a directory")), list_read);
  EXPECT_NE(RunFault(Fault("profile file is a directory")), series_create);
}

}  // namespace
}  // namespace mirovant::test
