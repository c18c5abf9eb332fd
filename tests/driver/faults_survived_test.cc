// Faults the program survives, each through the real program: a failed
// existence test, names that exist but cannot be read, concurrent runs on
// one sample, a failed write of a profile, closed standard descriptors,
// links planted where the run writes, FIFOs and devices, and interrupts at
// the edges of a run. System-call failures are injected with strace; a
// permission is refused by running the program as nobody (setpriv) when
// the tests run as root. Either tool missing skips the tests that need it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/report.h"
#include "support/run_error.h"

namespace mirovant::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kSetpriv = "/usr/bin/setpriv";
const std::string kList = "English english.lng\r\nGerman german.lng\r\nCzech czech.lng\r\n";
constexpr const char* kText =
    "The ferry leaves the harbour at seven, and by the time the sun is above the hills the island is already a grey "
    "line behind us. Most of the passengers stay inside with their coffee, but a few of us stand at the rail.\r\n";

bool Have(const char* tool) { return ::access(tool, X_OK) == 0; }

// A sample text of the identification tests.
std::string Fixture(const std::string& name) {
  return ReadFile(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + name);
}

// A folder with three shipped profiles, their list and an English sample.
void Languages(const ScratchDir& dir) {
  for (const char* name : {"english.lng", "german.lng", "czech.lng"})
    fs::copy_file(std::string(MIROVANT_SOURCE_DIR) + "/languages/" + name, dir.File(name));
  dir.Write("mirovant.lst", kList);
  dir.Write("en.txt", kText);
}

std::vector<std::string> Program(std::vector<std::string> args) {
  args.insert(args.begin(), ProgramPath());
  return args;
}

// The command under strace, its trace thrown away: strace options, then the
// program with args.
std::vector<std::string> Traced(std::vector<std::string> options, const std::vector<std::string>& args) {
  std::vector<std::string> argv{kStrace, "-f", "-o", "/dev/null"};
  argv.insert(argv.end(), options.begin(), options.end());
  for (const std::string& a : Program(args)) argv.push_back(a);
  return argv;
}

// The program's system calls, one a line, as strace writes them.
std::vector<std::string> SystemCalls(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::string log = dir.File("calls.log");
  std::vector<std::string> argv{kStrace, "-o", log};
  for (const std::string& a : Program(args)) argv.push_back(a);
  RunCommand(dir.path(), argv);
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove(log);
  return lines;
}

// How many calls of the same system call as lines[i] come up to it, itself
// included: the `when` that injects into that call.
int Occurrence(const std::vector<std::string>& lines, std::size_t i) {
  std::string name = lines[i].substr(0, lines[i].find('('));
  int n = 0;
  for (std::size_t k = 0; k <= i; ++k) n += lines[k].compare(0, name.size() + 1, name + "(") == 0;
  return n;
}

// The command run as nobody when the tests run as root, so that a file's
// permissions refuse. The folder must then be open to everyone.
std::vector<std::string> Unprivileged(const ScratchDir& dir, std::vector<std::string> argv) {
  if (::geteuid() != 0) return argv;
  fs::permissions(dir.path(), fs::perms::all);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.is_regular_file()) ::chown(entry.path().c_str(), 65534, 65534);
  argv.insert(argv.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  return argv;
}

// Names the run left that are neither the sample's files nor its inputs:
// temporary files it failed to remove.
std::vector<std::string> Leftovers(const ScratchDir& dir) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.find("mirovant-") != std::string::npos && name != "mirovant.lst") left.push_back(name);
  }
  return left;
}

// ---- The list, and names that exist ----

struct InjectedOpen {
  const char* what;
  std::vector<std::string> options;
  int status;
};

// The existence test of the list used to call every failure "missing" and
// create the list anew, emptying it. Now a list that is there is never
// created: a failure of its open is that open's run-time error, a failed
// existence test leaves the open to go ahead.
TEST(SurvivedFault, ListIsNeverEmptiedByAFailedCheck) {
  if (!Have(kStrace)) GTEST_SKIP() << "no strace";
  const InjectedOpen cases[] = {
      {"no free handle", {"-P", "mirovant.lst", "-e", "inject=openat:error=EMFILE:when=1"}, 4},
      {"access refused", {"-P", "mirovant.lst", "-e", "inject=openat:error=EACCES:when=1"}, 5},
      {"read-only medium", {"-P", "mirovant.lst", "-e", "inject=openat:error=EROFS:when=1"}, 5},
      {"no space", {"-P", "mirovant.lst", "-e", "inject=openat:error=ENOSPC:when=1"}, 101},
      {"existence test fails", {"-P", "mirovant.lst", "-e", "inject=newfstatat,statx:error=EIO:when=1"}, 0},
  };
  for (const InjectedOpen& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Languages(dir);
    RunResult r = RunCommand(dir.path(), Traced(c.options, {"en"}));
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.status != 0) {
      EXPECT_TRUE(EndsWithRunError(r, kBanner, c.status));
    }
    EXPECT_EQ(dir.Read("mirovant.lst"), kList);
  }
}

// A list its owner may write but not read: access refused, the list kept.
TEST(SurvivedFault, UnreadableListIsRefusedNotEmptied) {
  if (::geteuid() == 0 && !Have(kSetpriv)) GTEST_SKIP() << "no setpriv";
  ScratchDir dir;
  Languages(dir);
  ::chmod(dir.File("mirovant.lst").c_str(), 0200);
  RunResult r = RunCommand(dir.path(), Unprivileged(dir, Program({"en"})));
  EXPECT_TRUE(EndsWithRunError(r, kBanner, 5));
  ::chmod(dir.File("mirovant.lst").c_str(), 0644);
  EXPECT_EQ(dir.Read("mirovant.lst"), kList);
}

// A sample or a listed profile that exists but cannot be read is that
// read's run-time error, never "does not exist" with the run going on.
TEST(SurvivedFault, UnreadableNamesAreNotMissing) {
  if (::geteuid() == 0 && !Have(kSetpriv)) GTEST_SKIP() << "no setpriv";
  {
    ScratchDir dir;
    Languages(dir);
    ::chmod(dir.File("en.txt").c_str(), 0);
    EXPECT_TRUE(EndsWithRunError(RunCommand(dir.path(), Unprivileged(dir, Program({"en"}))), kBanner, 5));
  }
  {
    ScratchDir dir;
    Languages(dir);
    ::chmod(dir.File("english.lng").c_str(), 0);
    RunResult r = RunCommand(dir.path(), Unprivileged(dir, Program({"en"})));
    EXPECT_EQ(r.out.find("does not exist"), std::string::npos) << r.out;
    EXPECT_TRUE(EndsWithRunError(r, kBanner, 5));
  }
  if (Have(kStrace)) {
    ScratchDir dir;
    Languages(dir);
    RunResult r = RunCommand(dir.path(), Traced({"-P", "german.lng", "-e", "inject=openat:error=EMFILE"}, {"en"}));
    EXPECT_EQ(r.out.find("does not exist"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 4) << r.out;
  }
}

// ---- Files written whole ----

// Any number of runs at once on one sample each give the lone run's output
// and leave the lone run's files.
TEST(SurvivedFault, ConcurrentRunsOnOneSampleAgree) {
  ScratchDir dir;
  Languages(dir);
  RunResult lone = RunProgram(dir.path(), {"en"});
  ASSERT_EQ(lone.status, 0);
  ASSERT_NE(lone.out.find("Best solution (3 tested)"), std::string::npos) << lone.out;
  const std::string series = dir.Read("en.dat");
  const std::string profile = dir.Read("en.lng");
  for (int round = 0; round < 5; ++round) {
    std::vector<std::future<RunResult>> runs;
    for (int i = 0; i < 10; ++i)
      runs.push_back(std::async(std::launch::async, [&] { return RunProgram(dir.path(), {"en"}); }));
    for (auto& run : runs) {
      RunResult r = run.get();
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, lone.out) << "round " << round;
    }
    EXPECT_EQ(dir.Read("en.dat"), series) << "round " << round;
    EXPECT_EQ(dir.Read("en.lng"), profile) << "round " << round;
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

// A run makes its profile from the series it holds, never from the series
// file, which a run at once on another sample of the same base name may
// replace: strace holds the first run at its first rename while a run on a
// German sample of the same name completes, and the first run still
// identifies its English sample.
TEST(SurvivedFault, ConcurrentRunsOnSamplesOfOneNameKeepTheirOwnSeries) {
  if (!Have(kStrace)) GTEST_SKIP() << "no strace";
  ScratchDir dir;
  Languages(dir);
  dir.Write("same.txt", Fixture("english-sample.txt"));
  dir.Write("same.md", Fixture("german-sample.txt"));
  RunResult english_alone = RunProgram(dir.path(), {"same.txt"});
  RunResult german_alone = RunProgram(dir.path(), {"same.md"});
  ASSERT_EQ(english_alone.status, 0);
  ASSERT_EQ(german_alone.status, 0);
  ASSERT_NE(english_alone.out.find("identified as English"), std::string::npos) << english_alone.out;
  ASSERT_EQ(english_alone.out.find("identified as German"), std::string::npos) << english_alone.out;
  ASSERT_NE(german_alone.out.find("identified as German"), std::string::npos) << german_alone.out;
  std::future<RunResult> held = std::async(std::launch::async, [&] {
    return RunCommand(dir.path(), Traced({"-e", "inject=rename:delay_exit=1000000:when=1"}, {"same.txt"}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RunResult german = RunProgram(dir.path(), {"same.md"});
  RunResult english = held.get();
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.out, english_alone.out);
  EXPECT_EQ(german.out, german_alone.out);
  EXPECT_TRUE(Leftovers(dir).empty());
}

// A write that fails leaves the previous files as they were and no
// temporary file: here the file size limit stops the profile or the data
// series (a full file: run-time error 101, as for a full medium), whether
// or not the caller ignores the limit's signal, and strace makes the medium
// full (101) at the data series and at the profile. The data series takes
// its name only after the profile, so a failed profile keeps the previous
// series too.
TEST(SurvivedFault, FailedWriteKeepsThePreviousFile) {
  const std::string previous = "the previous profile\r\n";
  const std::string previous_series = "the previous series\r\n";
  struct Limited {
    const char* what;
    const char* command;
    std::string sample;
  };
  const std::string english = Fixture("english-sample.txt");
  ASSERT_GT(english.size(), 1700u);  // a series of more than 8 KB
  const Limited cases[] = {
      {"profile, signal ignored", "ulimit -f 8; trap '' XFSZ; exec \"$0\" a", "a"},
      {"profile", "ulimit -f 8; exec \"$0\" a", "a"},
      {"data series", "ulimit -f 8; exec \"$0\" a", english},
  };
  for (const Limited& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("a.txt", c.sample);
    dir.Write("a.dat", previous_series);
    dir.Write("a.lng", previous);
    RunResult r = RunCommand(dir.path(), {"/bin/sh", "-c", c.command, ProgramPath()});
    EXPECT_TRUE(EndsWithRunError(r, kBanner, 101));
    EXPECT_EQ(dir.Read("a.lng"), previous);
    EXPECT_EQ(dir.Read("a.dat"), previous_series);
    EXPECT_TRUE(Leftovers(dir).empty());
  }
  if (!Have(kStrace)) GTEST_SKIP() << "no strace";
  // The first write is the data series' only block, the second the
  // profile's first.
  for (const char* when : {"1", "2"}) {
    SCOPED_TRACE(when);
    ScratchDir dir;
    dir.Write("a.txt", "a");
    dir.Write("a.dat", previous_series);
    dir.Write("a.lng", previous);
    RunResult r =
        RunCommand(dir.path(), Traced({"-e", std::string("inject=write:error=ENOSPC:when=") + when}, {"a"}));
    EXPECT_TRUE(EndsWithRunError(r, kBanner, 101));
    EXPECT_EQ(dir.Read("a.lng"), previous);
    EXPECT_EQ(dir.Read("a.dat"), previous_series);
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

// A link planted where the run writes a file is replaced by the file; what
// it points to is never written. A list that is a dangling link is not
// created through it.
TEST(SurvivedFault, PlantedLinksAreReplacedNotWrittenThrough) {
  for (const char* name : {"z.dat", "z.lng"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    Languages(dir);
    dir.Write("z.txt", kText);
    fs::create_symlink(dir.File("mirovant.lst"), dir.File(name));
    RunResult r = RunProgram(dir.path(), {"z"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.Read("mirovant.lst"), kList);
    EXPECT_FALSE(fs::is_symlink(dir.File(name)));
    EXPECT_TRUE(fs::is_regular_file(dir.File(name)));
  }
  {
    ScratchDir dir;
    dir.Write("victim", "keep me");
    fs::create_symlink(dir.File("victim"), dir.File("unknown.txt"));
    RunResult r = RunProgram(dir.path(), {}, "abc\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.Read("victim"), "keep me");
    EXPECT_EQ(dir.Read("unknown.txt"), "abc\r\n\r\n");
  }
  {
    ScratchDir dir;
    dir.Write("a.txt", "a");
    fs::create_symlink(dir.File("elsewhere/list"), dir.File("mirovant.lst"));
    fs::create_directory(dir.File("elsewhere"));
    EXPECT_TRUE(EndsWithRunError(RunProgram(dir.path(), {"a"}), kBanner, 2));
    EXPECT_FALSE(dir.Exists("elsewhere/list"));
  }
}

// ---- Descriptors and special files ----

// A closed standard descriptor is taken by /dev/null, never by a file of
// the run: with standard output closed the report does not land in the
// list, and with standard input closed the list is not read as the sample.
TEST(SurvivedFault, ClosedStandardDescriptorsAreNotReused) {
  {
    ScratchDir dir;
    dir.Write("a.txt", "a");
    RunResult r = RunCommand(dir.path(), {"/bin/sh", "-c", "exec \"$0\" a >&-", ProgramPath()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.Read("mirovant.lst"), "");
  }
  {
    ScratchDir dir;
    Languages(dir);
    RunResult r = RunCommand(dir.path(), {"/bin/sh", "-c", "exec \"$0\" en >&-", ProgramPath()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.Read("mirovant.lst"), kList);
  }
  {
    ScratchDir dir;
    Languages(dir);
    RunResult r = RunCommand(dir.path(), {"/bin/sh", "-c", "exec \"$0\" <&-", ProgramPath()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + kPrompt + kShortSeries);
    EXPECT_EQ(dir.Read("unknown.txt"), "\r\n");
  }
}

// Only regular files are read as the sample, a profile or the list: a FIFO
// or a device is refused at once with run-time error 5 (a hang would be
// ended by timeout, status 124).
TEST(SurvivedFault, FifosAndDevicesAreRefusedAtOnce) {
  struct Case {
    const char* what;
    const char* special;  // made as a FIFO, or linked to this device
    const char* args;
  };
  const Case cases[] = {
      {"FIFO as profile", "english.lng", "en"},
      {"endless device as profile", "german.lng", "en"},
      {"FIFO as sample", "en.txt", "en"},
      {"FIFO as list", "mirovant.lst", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Languages(dir);
    fs::remove(dir.File(c.special));
    if (std::string(c.what).find("device") != std::string::npos) {
      fs::create_symlink("/dev/zero", dir.File(c.special));
    } else {
      ASSERT_EQ(::mkfifo(dir.File(c.special).c_str(), 0644), 0);
    }
    RunResult r = RunCommand(dir.path(), {"/usr/bin/timeout", "20", ProgramPath(), c.args});
    EXPECT_EQ(r.status, 5) << r.out;
    EXPECT_TRUE(EndsWithRunError(r, r.out.substr(0, r.out.rfind("Runtime error")), 5));
  }
}

// ---- Interrupts ----

// The interrupt is armed before the program's first look at its console or
// files: a Ctrl-C at the very next system call ends the run with 255, not
// by the signal.
TEST(SurvivedFault, InterruptIsHandledFromTheStart) {
  if (!Have(kStrace)) GTEST_SKIP() << "no strace";
  ScratchDir dir;
  dir.Write("a.txt", "a");
  std::vector<std::string> calls = SystemCalls(dir, {"a"});
  std::size_t armed = calls.size();
  std::size_t first_own = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string& c = calls[i];
    if (armed == calls.size() && c.rfind("rt_sigaction(SIGINT", 0) == 0) armed = i;
    bool own = c.rfind("write(1", 0) == 0 || c.rfind("newfstatat(1", 0) == 0 || c.find("mirovant.lst") != std::string::npos;
    if (first_own == calls.size() && own) first_own = i;
  }
  ASSERT_LT(armed, calls.size());
  ASSERT_LT(first_own, calls.size());
  EXPECT_LT(armed, first_own);
  // A Ctrl-C at the call just after the handler is installed.
  std::size_t next = armed + 1;
  std::string name = calls[next].substr(0, calls[next].find('('));
  RunResult r = RunCommand(
      dir.path(),
      Traced({"-e", "inject=" + name + ":signal=SIGINT:when=" + std::to_string(Occurrence(calls, next))}, {"a"}));
  EXPECT_EQ(r.status, 255) << calls[next];
}

// Every temporary file is recorded for removal before an interrupt can end
// the run: a Ctrl-C just as each one has been created (strace sends it when
// the creating call returns), in a run on a sample file and in one on a
// console sample, ends the run with 255 and leaves none of them.
TEST(SurvivedFault, InterruptJustAfterACreationLeavesNoTemporaryFile) {
  if (!Have(kStrace)) GTEST_SKIP() << "no strace";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"en"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(args.empty() ? "console sample" : "sample file");
    ScratchDir probe;
    Languages(probe);
    std::vector<std::string> calls = SystemCalls(probe, args);
    int created = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].rfind("openat(", 0) != 0 || calls[i].find(".mirovant-") == std::string::npos) continue;
      ++created;
      SCOPED_TRACE(calls[i]);
      ScratchDir dir;
      Languages(dir);
      RunResult r = RunCommand(
          dir.path(), Traced({"-e", "inject=openat:signal=SIGINT:when=" + std::to_string(Occurrence(calls, i))}, args));
      EXPECT_EQ(r.status, 255) << r.out;
      EXPECT_TRUE(Leftovers(dir).empty());
      EXPECT_FALSE(dir.Exists("en.dat"));
      EXPECT_FALSE(dir.Exists("en.lng"));
    }
    // The sample file's series and profile; the console's capture and series.
    EXPECT_EQ(created, 2);
  }
}

// A Ctrl-C while RunError hands the buffered console output over ends the
// run, and the output is not delivered a second time.
TEST(SurvivedFault, InterruptDuringTheLastDeliveryDeliversOnce) {
  if (!Have(kStrace)) GTEST_SKIP() << "no strace";
  ScratchDir dir;
  dir.Write("a.txt", "a");
  dir.Write("mirovant.lst", "Bad bad.lng\r\n");
  std::string profile;
  for (int i = 0; i < 15; ++i) profile += "% header\r\n";
  dir.Write("bad.lng", profile + " 32 abc\r\n");
  ASSERT_TRUE(EndsWithRunError(RunProgram(dir.path(), {"a"}), kBanner, 106));
  // The first write to standard output is RunError's delivery of the
  // banner, which is shorter than one block.
  std::vector<std::string> calls = SystemCalls(dir, {"a"});
  std::size_t delivery = 0;
  while (delivery < calls.size() && calls[delivery].rfind("write(1,", 0) != 0) ++delivery;
  ASSERT_LT(delivery, calls.size());
  RunResult r = RunCommand(
      dir.path(), Traced({"-e", "inject=write:signal=SIGINT:when=" + std::to_string(Occurrence(calls, delivery))}, {"a"}));
  EXPECT_EQ(r.status, 255);
  EXPECT_LE(r.out.size(), kBanner.size()) << r.out;
  EXPECT_EQ(kBanner.compare(0, r.out.size(), r.out), 0) << r.out;
}

}  // namespace
}  // namespace mirovant::test
