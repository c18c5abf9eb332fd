// The text as the n-grams read it, and the NFC both methods share.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ngram/nfc.h"
#include "ngram/text.h"

namespace mirovant::ngram {
namespace {

TEST(NgramText, IsFoldedComposedAndBlankedOutsideLetters) {
  NormalText text;
  // Decomposed e + acute, capitals, digits and punctuation, and a byte that
  // is not UTF-8.
  Normalize("Cafe\xCC\x81 DU 42, \xFF" "x", text);
  EXPECT_EQ(text.chars, (std::vector<char32_t>{U' ', U'c', U'a', U'f', U'\u00E9', U' ', U'd', U'u', U' ', U'x', U' '}));
  EXPECT_EQ(text.letters, 7u);
  // Japanese: Han and kana count as one group of scripts.
  Normalize("\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE", text);
  ASSERT_EQ(text.scripts.size(), 1u);
  EXPECT_EQ(text.scripts[0].script, kCjkScripts);
  EXPECT_EQ(text.scripts[0].letters, 3u);
}

// NFC: text that is NFC already comes back as it is, without composing;
// decomposed text is composed; a byte that is not UTF-8 is U+FFFD; a text
// whose composed form is longer in UTF-16 than the factor a first buffer
// allows for still comes out whole.
TEST(NgramNfc, ComposesOnlyWhatNeedsIt) {
  struct NfcCase {
    const char* what;
    std::string_view in;
    std::u16string_view out;
    bool changed;
  } cases[] = {
      {"empty", "", u"", false},
      {"ASCII", "plain text", u"plain text", false},
      {"composed already", "caf\xC3\xA9", u"caf\u00E9", false},
      {"decomposed", "cafe\xCC\x81", u"caf\u00E9", true},
      {"not UTF-8", "a\xFF" "b", u"a\uFFFDb", false},
      {"marks reordered", "a\xCC\x81\xCC\xA3", u"\u1EA1\u0301", true},
  };
  NfcBuffers buffers;
  for (const NfcCase& c : cases) {
    NfcText nfc = Nfc(c.in, buffers);
    EXPECT_EQ(nfc.units, c.out) << c.what;
    EXPECT_EQ(nfc.changed, c.changed) << c.what;
  }
  // U+FB2C (one UTF-16 unit) is excluded from composition: its NFC form is
  // three units, as long as ICU's bound lets a text grow.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "\xEF\xAC\xAC";
  NfcText nfc = Nfc(many, buffers);
  EXPECT_TRUE(nfc.changed);
  EXPECT_EQ(nfc.units.size(), 3000u);
  EXPECT_EQ(nfc.units.substr(0, 3), u"\u05E9\u05BC\u05C1");
}

}  // namespace
}  // namespace mirovant::ngram
