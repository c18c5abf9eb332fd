// mirovant-model as a whole program, where it meets the file system: what
// --out names (a FIFO, a link, a folder), a run that a signal or the file
// size limit ends on the way, a temporary name taken by another run, and
// training texts that name one language twice or come in UTF-16.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "support/program.h"

namespace mirovant::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStrace = "/usr/bin/strace";

std::string Fixture(const std::string& language) {
  return ReadFile(std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/" + language + "-train.txt");
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A list of two languages and a text of each, and the model they make.
class ModelProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    languages_.Write("mirovant.lst", "English english.lng\r\nGerman german.lng\r\n");
    languages_.Write("codes.tsv", "eng\tEnglish\n");
    texts_.Write("eng.txt", Fixture("english"));
    texts_.Write("german.txt", Fixture("german"));
    CapturedRun made = Build({"--out", languages_.File("reference.model")});
    ASSERT_EQ(made.status, 0) << made.err;
    model_ = languages_.Read("reference.model");
    ASSERT_FALSE(model_.empty());
  }

  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{MIROVANT_MODEL_BINARY, "--languages", languages_.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(texts_.path());
    return argv;
  }
  CapturedRun Build(const std::vector<std::string>& args) const {
    return RunCapturing(out_.path(), Command(args));
  }

  ScratchDir languages_;
  ScratchDir texts_;
  ScratchDir out_;  // where the models are written
  std::string model_;
};

// What --out names is never replaced but by a model: a link keeps linking
// (its target gets the model), a FIFO stays a FIFO and its reader gets the
// model; a folder and a link to nothing are refused and left as they are.
TEST_F(ModelProgramTest, OutIsWrittenThroughOrRefusedNeverReplaced) {
  out_.Write("target.model", "old");
  fs::create_symlink(out_.File("target.model"), out_.File("link.model"));
  CapturedRun linked = Build({"--out", out_.File("link.model")});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(out_.File("link.model")));
  EXPECT_TRUE(out_.Read("target.model") == model_);  // not EXPECT_EQ: no model bytes in the log

  // The FIFO is held open for writing here too, so that the program's open
  // never waits and a program that does not write to it fails the test on
  // the poll's timeout, not by a hang.
  ASSERT_EQ(::mkfifo(out_.File("fifo").c_str(), 0644), 0);
  int fifo = ::open(out_.File("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  auto run = std::async(std::launch::async, [&] { return Build({"--out", out_.File("fifo")}); });
  std::string got;
  char buffer[65536];
  pollfd ready{fifo, POLLIN, 0};
  while (got.size() < model_.size() && ::poll(&ready, 1, 30000) == 1) {
    ssize_t n = ::read(fifo, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  CapturedRun through = run.get();
  ::close(fifo);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(fs::is_fifo(out_.File("fifo")));
  EXPECT_TRUE(got == model_) << got.size() << " bytes of " << model_.size();

  struct Refused {
    const char* name;
    const char* message;
  };
  fs::create_directory(out_.File("folder"));
  fs::create_symlink(out_.File("nowhere"), out_.File("dangling"));
  for (const Refused& c : {Refused{"folder", "not a regular file, a FIFO or a character device"},
                           Refused{"dangling", "a link to no file"}}) {
    SCOPED_TRACE(c.name);
    CapturedRun refused = Build({"--out", out_.File(c.name)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
  }
  EXPECT_TRUE(fs::is_directory(out_.File("folder")));
  EXPECT_TRUE(fs::is_symlink(out_.File("dangling")));
  EXPECT_EQ(Names(out_.path()),
            (std::vector<std::string>{"dangling", "fifo", "folder", "link.model", "target.model"}));
}

// A run ended on the way leaves no temporary file: a signal delivered while
// the model is being written ends the run as it would (128 + its number);
// the file size limit fails the write with a message and status 1.
TEST_F(ModelProgramTest, AnEndedWriteLeavesNothing) {
  if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace";
  struct Case {
    const char* signal;
    int status;
  };
  for (const Case& c : {Case{"TERM", 128 + SIGTERM}, Case{"INT", 128 + SIGINT}, Case{"HUP", 128 + SIGHUP}}) {
    SCOPED_TRACE(c.signal);
    std::vector<std::string> argv{kStrace, "-f", "-o", "/dev/null", "-e",
                                  std::string("inject=fsync:signal=") + c.signal + ":when=1"};
    for (const std::string& a : Command({"--out", out_.File("ngram.model")})) argv.push_back(a);
    CapturedRun ended = RunCapturing(out_.path(), argv);
    EXPECT_EQ(ended.status, c.status) << ended.err;
    EXPECT_EQ(Names(out_.path()), std::vector<std::string>{});
  }
  std::string command = "ulimit -f 1 && exec";
  for (const std::string& a : Command({"--out", out_.File("ngram.model")})) command += " '" + a + "'";
  CapturedRun limited = RunCapturing(out_.path(), {"/bin/sh", "-c", command});
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.err.find("File too large"), std::string::npos) << limited.err;
  EXPECT_EQ(Names(out_.path()), std::vector<std::string>{});
}

// A temporary name already taken (by a run with the same process id in
// another PID namespace, here planted under this one's) is passed over and
// left alone: the model is written all the same.
TEST_F(ModelProgramTest, TemporaryNamesAreNotTheProcessIdAlone) {
  const std::string out = out_.File("ngram.model");
  std::string command = "echo planted > '" + out + ".tmp'$$ && exec";
  for (const std::string& a : Command({"--out", out})) command += " '" + a + "'";
  CapturedRun run = RunCapturing(out_.path(), {"/bin/sh", "-c", command});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(out_.Read("ngram.model") == model_);
  std::vector<std::string> names = Names(out_.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(out_.Read(names[1]), "planted\n");
}

// Two texts that name one language are refused, naming both; a text in
// UTF-16 with a byte-order mark makes the model its UTF-8 makes.
TEST_F(ModelProgramTest, TrainingTextsTwiceOrInUtf16) {
  texts_.Write("english.txt", Fixture("english"));
  CapturedRun twice = Build({"--out", out_.File("twice.model")});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("eng.txt and " + texts_.File("english.txt") + " both name 'English'"), std::string::npos)
      << twice.err;
  EXPECT_FALSE(out_.Exists("twice.model"));
  ::unlink(texts_.File("english.txt").c_str());

  // German as UTF-16, little-endian with its mark; then big-endian.
  const std::string german = Fixture("german");
  std::u32string chars;
  for (std::size_t i = 0; i < german.size();) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(german[k]); };
    unsigned char lead = byte(i);
    int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) c = (c << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    chars.push_back(c);
    i += static_cast<std::size_t>(more) + 1;
  }
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
    std::string utf16;
    auto unit = [&](unsigned u) {
      char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
      utf16 += little ? std::string{low, high} : std::string{high, low};
    };
    unit(0xFEFF);
    for (char32_t c : chars) {
      if (c < 0x10000) {
        unit(static_cast<unsigned>(c));
      } else {
        unit(0xD800 + ((static_cast<unsigned>(c) - 0x10000) >> 10));
        unit(0xDC00 + ((static_cast<unsigned>(c) - 0x10000) & 0x3FF));
      }
    }
    texts_.Write("german.txt", utf16);
    CapturedRun decoded = Build({"--out", out_.File("utf16.model")});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_TRUE(out_.Read("utf16.model") == model_);
  }
}

}  // namespace
}  // namespace mirovant::test
