// Long texts: whichever methods identify them, a text's preparation holds
// memory for the beginning that the methods take, not for the whole text,
// and the answers are those of the whole text prepared at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/identify.h"

namespace mirovant::engine {
namespace {

// Builds one large Vietnamese text in three forms, decomposed UTF-8, composed UTF-8 and marked
// UTF-16LE, and runs it through profiles, n-grams or both. Each case identifies the encoded form
// first and measures the buffers left in its workspace. It then identifies the already prepared
// form with `raw` set, and the two results must give the same key.
const std::string kLanguages = MIROVANT_SOURCE_DIR "/languages";

std::string Key(const Result& r) {
  std::string key = std::to_string(StatusNumber(r.error)) + r.error.message + "|" + r.best.language + "|" +
                    std::to_string(r.best.score) + (r.reliable ? "|r|" : "|u|") + std::to_string(r.used_bytes) +
                    (r.truncated ? "|cut" : "|whole");
  for (const Answer& c : r.candidates) key += "|" + c.language + ":" + std::to_string(c.score);
  if (r.has_measures) key += "|" + r.average.language + std::to_string(r.average.score) + r.n1.language + r.n2.language;
  return key;
}

// Counts capacity rather than size, so storage a buffer has kept still counts after its contents
// shrink; the UTF-16 buffers count two bytes a unit.
std::size_t Held(const EncodingBuffers& b) {
  return b.nfc.utf16.capacity() * 2 + b.nfc.nfc.capacity() * 2 + b.decoded.capacity() + b.pending.capacity() +
         b.out.capacity();
}

TEST(IdentifyTexts, LongTextsHoldMemoryForWhatTheMethodsTake) {
  // Some 40 MB of decomposed Vietnamese, as UTF-8 and as UTF-16LE.
  const std::u16string fragment16 =
      u"Vie\u0302\u0323t Nam la\u0300 mo\u0302\u0323t qu\u00F4\u0301c gia ch\u00E2u A\u0301. ";
  std::string fragment16le = "\xFF\xFE";
  for (char16_t unit : fragment16) {
    fragment16le += static_cast<char>(unit & 0xFF);
    fragment16le += static_cast<char>(unit >> 8);
  }
  EncodingBuffers small;
  const std::string fragment(PrepareText(fragment16le, false, small));
  const std::string composed(PrepareText(fragment, true, small));
  ASSERT_NE(composed, fragment);
  std::string nfd, nfc, utf16 = "\xFF\xFE";
  while (nfd.size() < (std::size_t{40} << 20)) {
    nfd += fragment;
    nfc += composed;
    // With a string argument, 2 is a start position, not a length: it skips the byte order mark,
    // which must stand only once, at the front.
    utf16.append(fragment16le, 2);
  }

  LanguageSet profiles;
  ASSERT_TRUE(LoadLanguages(kLanguages, 1, {}, {}, profiles).ok());
  NgramSet model;
  ASSERT_TRUE(LoadModel(kLanguages, 1, {}, {}, model).ok());
  struct Case {
    const char* what;
    Engines engines;
    const std::string* text;
    const std::string* prepared;  // the whole text as the engines take it
  };
  const Case cases[] = {
      {"profiles, UTF-8", {nullptr, &profiles, false}, &nfd, &nfc},
      {"profiles, UTF-16", {nullptr, &profiles, false}, &utf16, &nfc},
      {"both, UTF-8", {&model, &profiles, false}, &nfd, &nfc},
      {"both, UTF-16", {&model, &profiles, false}, &utf16, &nfc},
      {"n-grams, UTF-16", {&model, nullptr, false}, &utf16, &nfd},
  };
  // Below the 40 MB that `nfd` reaches, so a buffer holding all of it would fail the check.
  constexpr std::size_t kBound = std::size_t{32} << 20;
  for (const Case& c : cases) {
    // A new workspace for each case keeps one case's capacity out of the next one's measure.
    Workspace work;
    std::vector<Result> long_text(1), whole(1);
    const std::string_view text = *c.text;
    IdentifyTexts({&text, 1}, c.engines, 3, work, long_text);
    // Must come before the second run, which uses the same workspace.
    EXPECT_LT(Held(work.encoding), kBound) << c.what;
    Engines raw = c.engines;
    raw.raw = true;
    const std::string_view prepared = *c.prepared;
    IdentifyTexts({&prepared, 1}, raw, 3, work, whole);
    EXPECT_EQ(Key(long_text[0]), Key(whole[0])) << c.what;
    EXPECT_EQ(long_text[0].best.code, "vie") << c.what;
  }
}

}  // namespace
}  // namespace mirovant::engine
