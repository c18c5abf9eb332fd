// A full identification of real text: profiles made by the program from a
// training paragraph in each of six languages, then a different paragraph
// of each language identified against all six.
//
// The expected console output of each identification is in
// fixtures/expected/, computed by fixtures/oracle.py with exact rational
// arithmetic (rerun it after changing a paragraph).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/report.h"

namespace mirovant::test {
namespace {

const std::string kFixtures = std::string(MIROVANT_SOURCE_DIR) + "/tests/identify/fixtures/";
const std::vector<std::string> kLanguages = {"English", "German", "French", "Spanish", "Italian", "Czech"};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

TEST(Identification, SixLanguagesWholeOutput) {
  ScratchDir dir;
  for (const std::string& language : kLanguages) {
    for (const char* part : {"-train.txt", "-sample.txt"}) {
      std::string text = ReadFile(kFixtures + Lower(language) + part);
      ASSERT_GT(text.size(), 1500u) << language << part;
      dir.Write(Lower(language) + part, text);
    }
  }

  // Making a profile: with no list yet, the run creates an empty one and
  // compares nothing.
  for (const std::string& language : kLanguages) {
    RunResult r = RunProgram(dir.path(), {Lower(language) + "-train"});
    EXPECT_EQ(r.out, CompletedRunOutput());
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(dir.Exists(Lower(language) + "-train.lng")) << language;
  }

  std::string list = "% languages made from the training paragraphs\r\n";
  for (const std::string& language : kLanguages) list += language + " " + Lower(language) + "-train\r\n";
  dir.Write("mirovant.lst", list);

  for (const std::string& language : kLanguages) {
    SCOPED_TRACE(language);
    RunResult r = RunProgram(dir.path(), {Lower(language) + "-sample.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReadFile(kFixtures + "expected/" + Lower(language) + "-sample.out"));
    // The report names the sample's language on every measure.
    const std::string tail = " identified as " + language + "\r\n";
    for (const char* label : {" correlation [n = 1] = ", " correlation [n = 2] = ", " geometrical average = "}) {
      std::size_t at = r.out.rfind(label);
      ASSERT_NE(at, std::string::npos);
      std::size_t end = r.out.find("\r\n", at);
      EXPECT_EQ(r.out.substr(at + 23 + 7, end + 2 - at - 23 - 7), tail) << label;
    }
  }
}

// The committed expected outputs are what the oracle computes from the
// committed paragraphs.
TEST(Identification, ExpectedOutputsMatchTheOracle) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  std::string command = "python3 " + kFixtures + "oracle.py --check";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace mirovant::test
