// The language list: blank normalisation, and through the real program how
// each kind of list line becomes a language name and a profile file, or is
// passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "identify/hand_profile.h"
#include "support/program.h"
#include "support/report.h"

namespace mirovant::test {
namespace {

// ---- NormalizeBlanks -------------------------------------------------------

struct BlankCase {
  std::string text;
  std::string normalized;
};

TEST(NormalizeBlanksTable, TabsBecomeBlanksRunsCollapseEndsGo) {
  const BlankCase cases[] = {
      {"", ""},
      {"abc", "abc"},
      {" ", ""},
      {" \t \t  \t", ""},
      {"a ", "a"},
      {" a", "a"},
      {"  a   ", "a"},
      {"\t\ta\t b\t", "a b"},
      {"Old   Church  Slavonic ocs", "Old Church Slavonic ocs"},
      {"\tCzech\t\tczech ", "Czech czech"},
      // Only tabs and blanks are touched: other control codes stay and
      // separate nothing.
      {"a\x01 b", "a\x01 b"},
      {"\x0c a \x0b", "\x0c a \x0b"},
      {"a\r \n b", "a\r \n b"},
      {"% English english.lng", "% English english.lng"},
      // The text is a String255: a longer one is cut before it is normalised.
      {std::string(254, 'x') + "  yz", std::string(254, 'x')},
      {std::string(253, 'x') + " \tyz", std::string(253, 'x')},
  };
  for (const BlankCase& c : cases) {
    EXPECT_EQ(NormalizeBlanks(c.text).view(), c.normalized) << "text: \"" << c.text << "\"";
  }
}

// ---- list lines through the real program -------------------------------

// The sample is the text "a"; every profile file that a case creates holds
// the profile of "a", so each comparison prints 1.00000 three times
// (0.5 / (sqrt(1/2) * 0.70711) = 0.9999954...).
std::string Ones(const std::string& name) { return Block(name, "1.00000", "1.00000", "1.00000"); }

std::string Ending(int tested, const std::string& best) {
  if (tested == 0) return kNoDataReport;
  return BestReport(tested, {"1.00000", best}, {"1.00000", best}, {"1.00000", best});
}

struct ListCase {
  const char* what;
  std::string list;                   // mirovant.lst as stored
  std::vector<std::string> present;   // profile files that exist
  std::string walk;                   // what the walk prints
  int tested;
  std::string best;
};

const std::string kLong = "Long " + std::string(250, 'b');  // exactly 255 characters

const ListCase kListCases[] = {
    {"plain entry", "English english.lng\r\n", {"english.lng"}, Ones("English"), 1, "English"},
    {"plain entry, file missing", "English english.lng\r\n", {}, SkipMessage("english.lng", "English"), 0, ""},
    {"tabs and a trailing blank, default extension", "\tCzech\t\tczech \r\n", {"czech.lng"}, Ones("Czech"), 1,
     "Czech"},
    {"tabs, file missing", "\tCzech\t\tczech \r\n", {"czech"}, SkipMessage("czech.lng", "Czech"), 0, ""},
    {"multi-word name", "Old   Church  Slavonic ocs\r\n", {"ocs.lng"}, Ones("Old Church Slavonic"), 1,
     "Old Church Slavonic"},
    {"multi-word name, file missing", "Old   Church  Slavonic ocs\r\n", {"ocs"},
     SkipMessage("ocs.lng", "Old Church Slavonic"), 0, ""},
    {"no blank: a file name alone", "english.lng\r\n", {"english.lng"}, Ones(""), 1, ""},
    {"no blank, file missing: two blanks before skipped", "english.lng\r\n", {},
     "The file english.lng does not exist! Testing for  skipped.\r\n", 0, ""},
    {"comment", "% English english.lng\r\n", {"english.lng"}, "", 0, ""},
    {"comment after blanks and tabs", " \t \t% English english.lng\r\n", {"english.lng"}, "", 0, ""},
    {"a % inside the line is no comment", "English english.lng %old\r\n", {"%old.lng"},
     Ones("English english.lng"), 1, "English english.lng"},
    {"a % inside the line, file missing", "English english.lng %old\r\n", {"english.lng"},
     SkipMessage("%old.lng", "English english.lng"), 0, ""},
    {"extension cut to three", "Czech czech.prof\r\n", {"czech.pro"}, Ones("Czech"), 1, "Czech"},
    {"extension cut to three, only the long name exists", "Czech czech.prof\r\n", {"czech.prof"},
     SkipMessage("czech.pro", "Czech"), 0, ""},
    {"trailing dot: empty extension", "Czech czech.\r\n", {"czech."}, Ones("Czech"), 1, "Czech"},
    {"trailing dot, file missing", "Czech czech.\r\n", {"czech", "czech.lng"}, SkipMessage("czech.", "Czech"), 0, ""},
    {"blank-only lines", " \t \t\r\n   \r\n\t\r\n", {}, "", 0, ""},
    {"empty list", "", {}, "", 0, ""},
    {"leading control codes go with the white space", "\x0c\x01 English english.lng\r\n", {"english.lng"},
     Ones("English"), 1, "English"},
    {"a control code inside a line is kept", "Old\x01Norse on\r\n", {}, SkipMessage("on.lng", "Old\x01Norse"), 0, ""},
    {"byte 26 ends the list", "English english.lng\r\n\x1aGerman german.lng\r\n", {"english.lng"},
     Ones("English"), 1, "English"},
    {"entry listed twice: compared and counted twice", "English english.lng\r\nEnglish english.lng\r\n",
     {"english.lng"}, Ones("English") + Ones("English"), 2, "English"},
    {"every file missing", "English english.lng\r\nGerman german\r\n", {},
     SkipMessage("english.lng", "English") + SkipMessage("german.lng", "German"), 0, ""},
    {"last line without a line end", "English english.lng\r\nGerman german", {"english.lng", "german.lng"},
     Ones("English") + Ones("German"), 2, "English"},
    {"lines ended by LF alone", "English english.lng\nGerman german\n\n  \nItalian italian\n",
     {"english.lng", "german.lng"}, Ones("English") + Ones("German") + SkipMessage("italian.lng", "Italian"), 2,
     "English"},
    {"lines ended by CR alone", "English english.lng\rGerman german\r\r  \rItalian italian\r",
     {"english.lng", "german.lng"}, Ones("English") + Ones("German") + SkipMessage("italian.lng", "Italian"), 2,
     "English"},
    {"lines ended by CR LF", "English english.lng\r\nGerman german\r\n\r\n  \r\nItalian italian\r\n",
     {"english.lng", "german.lng"}, Ones("English") + Ones("German") + SkipMessage("italian.lng", "Italian"), 2,
     "English"},
    {"mixed line ends", "English english.lng\n\rGerman german\r\n\nItalian italian",
     {"english.lng", "german.lng"}, Ones("English") + Ones("German") + SkipMessage("italian.lng", "Italian"), 2,
     "English"},
    // Cut at 255 characters before normalising: the last blank of those is
    // the one after "Long", the rest of the line (" tail.lng") is lost, and
    // the next line is read as usual.
    {"line longer than 255 characters", kLong + " tail.lng\r\nEnglish english.lng\r\n", {"english.lng", "tail.lng"},
     SkipMessage(std::string(250, 'b') + ".lng", "Long") + Ones("English"), 1, "English"},
    {"line longer than 255 characters, ended by LF alone", kLong + " tail.lng\nEnglish english.lng\n",
     {"english.lng", "tail.lng"}, SkipMessage(std::string(250, 'b') + ".lng", "Long") + Ones("English"), 1, "English"},
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

class ListLines : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListLines, WholeConsoleOutput) {
  const ListCase& c = GetParam();
  ScratchDir dir;
  dir.Write("a.txt", "a");
  const std::string profile = LetterAProfile().Text();
  for (const std::string& name : c.present) dir.Write(name, profile);
  dir.Write("mirovant.lst", c.list);

  RunResult r = RunProgram(dir.path(), {"a"});
  EXPECT_EQ(r.out, kBanner + c.walk + Ending(c.tested, c.best)) << c.what;
  EXPECT_EQ(r.status, 0) << c.what;
  EXPECT_EQ(dir.Read("mirovant.lst"), c.list) << "the walk never writes the list";
}

INSTANTIATE_TEST_SUITE_P(Lines, ListLines, ::testing::ValuesIn(kListCases));

// The sample's own profile, written just before the walk, is compared like
// any other listed file.
TEST(ListLinesOwnProfile, SampleProfileListedByItsName) {
  ScratchDir dir;
  dir.Write("a.txt", "a");
  dir.Write("mirovant.lst", "Letter a\r\n");
  RunResult r = RunProgram(dir.path(), {"a"});
  EXPECT_EQ(r.out, kBanner + Ones("Letter") + Ending(1, "Letter"));
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace mirovant::test
