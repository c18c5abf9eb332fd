// Texts brought to the form of the languages: UTF-16 and UTF-32 with a
// byte-order mark decoded, UTF-8 made NFC, what is not text left alone;
// and the answers for those forms the answer for the NFC UTF-8 text.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <string>
#include <string_view>

#include "engine/encoding.h"
#include "mirovant/mirovant.h"

namespace mirovant::engine {
namespace {

using namespace std::string_literals;

// "Việt": V, i, e + circumflex + dot below, t; NFC is U+1EC7 for the e.
const std::string kNfc = "Vi\xE1\xBB\x87t";
const std::string kNfd = "Vie\xCC\x82\xCC\xA3t";

TEST(PrepareText, DecodesAndComposes) {
  struct Case {
    const char* what;
    std::string in;
    bool nfc;
    std::string out;
  };
  const Case cases[] = {
      {"NFC stays", kNfc, true, kNfc},
      {"NFD composed", kNfd, true, kNfc},
      {"NFD kept without nfc", kNfd, false, kNfd},
      {"UTF-16LE", "\xFF\xFE" "V\0i\0\xC7\x1Et\0"s, true, kNfc},
      {"UTF-16BE", "\xFE\xFF" "\0V\0i\x1E\xC7\0t"s, true, kNfc},
      {"UTF-16LE NFD", "\xFF\xFE" "V\0i\0e\0\x02\x03\x23\x03t\0"s, true, kNfc},
      {"UTF-32LE", "\xFF\xFE\0\0" "V\0\0\0i\0\0\0\xC7\x1E\0\0t\0\0\0"s, true, kNfc},
      {"UTF-32BE", "\0\0\xFE\xFF" "\0\0\0V\0\0\0i\0\0\x1E\xC7\0\0\0t"s, true, kNfc},
      {"UTF-16 pair", "\xFF\xFE" "\x3D\xD8\x00\xDE"s, true, "\xF0\x9F\x98\x80"},
      {"UTF-16 lone surrogate", "\xFF\xFE" "\x3D\xD8" "a\0"s, true, "\xEF\xBF\xBD" "a"},
      {"UTF-16 odd byte", "\xFF\xFE" "a\0b"s, true, "a\xEF\xBF\xBD"},
      {"UTF-32 beyond U+10FFFF", "\xFF\xFE\0\0" "\0\0\x11\0"s, true, "\xEF\xBF\xBD"},
      {"not UTF-8: left alone", "e\xCC\x82\xFF", true, "e\xCC\x82\xFF"},
      {"empty", "", true, ""},
  };
  for (const Case& c : cases) {
    EncodingBuffers buffers;
    EXPECT_EQ(PrepareText(c.in, c.nfc, buffers), c.out) << c.what;
  }
  // Text that needs nothing is not copied.
  EncodingBuffers buffers;
  const std::string ascii = "plain ASCII text";
  EXPECT_EQ(PrepareText(ascii, true, buffers).data(), ascii.data());
  EXPECT_EQ(PrepareText(kNfc, true, buffers).data(), kNfc.data());
}

// The NFC of UTF-8 text, made whole by ICU.
std::string WholeNfc(std::string_view text) {
  ngram::NfcBuffers buffers;
  ngram::NfcText nfc = ngram::Nfc(text, buffers);
  if (!nfc.changed) return std::string(text);
  std::string out(nfc.units.size() * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t bytes = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &bytes, nfc.units.data(),
              static_cast<int32_t>(nfc.units.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(bytes));
  return out;
}

std::string Utf16Le(std::u16string_view units) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// A text longer than a piece, prepared a piece at a time, is the text
// prepared whole, wherever a piece ends: in a run of combining marks, in a
// UTF-8 character, between the halves of a UTF-16 pair; and a text cut
// where enough says so is a beginning of it.
TEST(PrepareText, LongTextsInPieces) {
  const std::string marks = "e\xCC\x82\xCC\xA3\xCC\x81";  // e and three combining marks
  for (std::size_t before = 1; before <= 8; ++before) {
    std::string text(kPreparePiece - before, 'a');
    text += marks + "t " + "\xF0\x9F\x98\x80" + std::string(kPreparePiece, 'b') + marks;
    EncodingBuffers buffers;
    EXPECT_EQ(PrepareText(text, true, buffers), WholeNfc(text)) << before;
    EXPECT_EQ(PrepareText(text, false, buffers).data(), text.data()) << before;
  }
  for (std::size_t before = 1; before <= 4; ++before) {
    std::u16string units((kPreparePiece - 2 * before) / 2, u'a');
    units += u"e\u0302\U0001F600\u0323t";
    units += std::u16string(kPreparePiece, u'b');
    const std::string text = Utf16Le(units);
    const std::string decoded = std::string((kPreparePiece - 2 * before) / 2, 'a') +
                                "e\xCC\x82\xF0\x9F\x98\x80\xCC\xA3t" + std::string(kPreparePiece, 'b');
    EncodingBuffers buffers;
    EXPECT_EQ(PrepareText(text, false, buffers), decoded) << before;
    EXPECT_EQ(PrepareText(text, true, buffers), WholeNfc(decoded)) << before;
  }
  const std::string nfd = [&] {
    std::string text;
    while (text.size() < 3 * kPreparePiece) text += kNfd + " ";
    return text;
  }();
  EncodingBuffers buffers;
  std::size_t asked = 0;
  const std::string beginning(PrepareText(nfd, true, buffers, [&](std::string_view prepared) {
    ++asked;
    return prepared.size() > kPreparePiece / 2;
  }));
  EXPECT_EQ(asked, 1u);
  EXPECT_GT(beginning.size(), kPreparePiece / 2);
  EXPECT_LT(beginning.size(), 2 * kPreparePiece);
  EXPECT_EQ(WholeNfc(nfd).substr(0, beginning.size()), beginning);
}

TEST(PrepareText, SameAnswerForEveryForm) {
  const std::u16string text16 = u"Xin chào thế giới, đây là một câu tiếng Việt khá dài để thử nghiệm.";
  std::string utf16le = "\xFF\xFE";
  for (char16_t unit : text16) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  const std::string nfc = "Xin ch\xC3\xA0o th\xE1\xBA\xBF gi\xE1\xBB\x9Bi, \xC4\x91\xC3\xA2y l\xC3\xA0 m\xE1\xBB\x99t "
                          "c\xC3\xA2u ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t kh\xC3\xA1 d\xC3\xA0i \xC4\x91\xE1\xBB\x83 "
                          "th\xE1\xBB\xAD nghi\xE1\xBB\x87m.";
  EncodingBuffers buffers;
  ASSERT_EQ(PrepareText(utf16le, true, buffers), nfc);
  // By both methods: the UTF-16 text, and a phrase with a decomposed
  // letter, answered as their NFC UTF-8 forms are.
  for (Method method : {Method::kNgram, Method::kProfile}) {
    Identifier identifier;
    Options options;
    options.languages = MIROVANT_SOURCE_DIR "/languages";
    options.method = method;
    ASSERT_TRUE(identifier.Open(options).ok());
    Result expected = identifier.Identify(nfc);
    EXPECT_EQ(expected.best.code, "vie");
    Result decoded = identifier.Identify(utf16le);
    EXPECT_EQ(decoded.best.language, expected.best.language);
    EXPECT_EQ(decoded.best.score, expected.best.score);
    EXPECT_EQ(decoded.reliable, expected.reliable);
    Result nfd = identifier.Identify("Vie\xCC\x82\xCC\xA3t Nam l\xC3\xA0 m\xE1\xBB\x99t qu\xE1\xBB\x91" "c gia");
    Result composed = identifier.Identify("Vi\xE1\xBB\x87t Nam l\xC3\xA0 m\xE1\xBB\x99t qu\xE1\xBB\x91" "c gia");
    EXPECT_EQ(nfd.best.language, composed.best.language);
    EXPECT_EQ(nfd.best.score, composed.best.score);
  }
}

}  // namespace
}  // namespace mirovant::engine
