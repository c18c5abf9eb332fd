#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/names.h"

namespace mirovant {
namespace {

struct SplitCase {
  std::string path;
  std::string default_extension;
  std::string name;
  std::string extension;
};

// Long paths show as their length and last characters.
void PrintTo(const SplitCase& c, std::ostream* os) {
  if (c.path.size() > 20) {
    *os << c.path.size() << " characters ending \"" << c.path.substr(c.path.size() - 6) << '"';
  } else {
    *os << '"' << c.path << '"';
  }
  *os << " default \"" << c.default_extension << '"';
}

std::string WithSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

class SplitFileNameTest : public ::testing::TestWithParam<SplitCase> {};

// Every case holds with '\' as written and again with each '\' turned into
// '/': both separators end the scan in the same way.
TEST_P(SplitFileNameTest, SplitsAtTheLastDotOutsideTheDirectories) {
  const SplitCase& c = GetParam();
  for (bool slashes : {false, true}) {
    std::string path = slashes ? WithSlashes(c.path) : c.path;
    std::string name = slashes ? WithSlashes(c.name) : c.name;
    std::string extension = slashes ? WithSlashes(c.extension) : c.extension;
    NamePart name_part;
    ExtensionPart extension_part;
    SplitFileName(path, c.default_extension, name_part, extension_part);
    EXPECT_EQ(std::string(name_part.view()), name) << "path " << path;
    EXPECT_EQ(std::string(extension_part.view()), extension) << "path " << path;
  }
}

const std::string k250(250, 'n');
const std::string k251(251, 'n');

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitFileNameTest,
    ::testing::Values(
        // The table of examples.
        SplitCase{"czech", "txt", "czech", "txt"}, SplitCase{"czech.txt", "txt", "czech", "txt"},
        SplitCase{"C:\\texts\\czech", "txt", "C:\\texts\\czech", "txt"},
        SplitCase{"old.set\\czech", "lng", "old.set\\czech", "lng"},
        SplitCase{"czech.old.lng", "lng", "czech.old", "lng"}, SplitCase{"czech.text", "txt", "czech", "tex"},
        SplitCase{"czech.", "txt", "czech", ""}, SplitCase{".profile", "lng", ".profile", "lng"},
        SplitCase{"x.y\\", "lng", "x", "y\\"}, SplitCase{"", "txt", "", "txt"},
        // A dot directly after a separator, a dot just before one, a
        // directory part with a dot and a split name with a directory.
        SplitCase{"dir\\.profile", "lng", "dir\\.profile", "lng"}, SplitCase{"a.\\b", "txt", "a.\\b", "txt"},
        SplitCase{"texts\\czech.txt", "txt", "texts\\czech", "txt"},
        // One and two characters: a lone dot never splits, ".." splits at
        // its second dot.
        SplitCase{".", "txt", ".", "txt"}, SplitCase{"a", "txt", "a", "txt"}, SplitCase{"..", "txt", ".", ""},
        // The default extension is cut to 3 characters, as is the one found.
        SplitCase{"czech", "text", "czech", "tex"}, SplitCase{"czech.lngx", "txt", "czech", "lng"},
        // Paths of 252 and more characters are cut to 251 before the scan: a
        // dot beyond 251 is never seen, a dot at 251 leaves an empty
        // extension, and a dot at 250 splits.
        SplitCase{k251 + ".txt", "lng", k251, "lng"}, SplitCase{k250 + ".txt", "lng", k250, ""},
        SplitCase{std::string(249, 'n') + ".txt", "lng", std::string(249, 'n'), "t"},
        SplitCase{k251 + "x", "txt", k251, "txt"}));

// A name part of full capacity, a dot and a full extension make 255
// characters, all kept.
TEST(FormedName, JoinsNameDotExtension) {
  EXPECT_EQ(std::string(FormedName(NamePart("czech"), ExtensionPart("txt")).view()), "czech.txt");
  EXPECT_EQ(std::string(FormedName(NamePart("czech"), ExtensionPart("")).view()), "czech.");
  EXPECT_EQ(std::string(FormedName(NamePart(""), ExtensionPart("lng")).view()), ".lng");
  EXPECT_EQ(std::string(FormedName(NamePart(k251), ExtensionPart("lng")).view()), k251 + ".lng");
}

// What the driver does with an argument: split, then form the name anew.
TEST(FormedName, FormsTheCutNameOfASplitPath) {
  NamePart name;
  ExtensionPart extension;
  SplitFileName("sample.text", "txt", name, extension);
  EXPECT_EQ(std::string(FormedName(name, extension).view()), "sample.tex");
  SplitFileName(k251 + "tail.txt", "txt", name, extension);
  EXPECT_EQ(std::string(FormedName(name, extension).view()), k251 + ".txt");
}

}  // namespace
}  // namespace mirovant
