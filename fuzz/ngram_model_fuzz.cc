// The n-gram model reader on any bytes. The checksum is made to match
// before reading, so that the fuzzer gets past it to the layout and the
// indexes: a model the reader takes must identify texts without reading
// outside itself, name only its own languages, and read back into the same
// languages whatever it holds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ngram/build.h"
#include "ngram/identify.h"
#include "ngram/model.h"

using namespace mirovant;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint64_t> words(size / 8 + 1);
  auto* bytes = reinterpret_cast<std::uint8_t*>(words.data());
  std::memcpy(bytes, data, size);
  if (size >= ngram::kHeaderBytes) {
    std::uint64_t sum = ngram::Checksum({bytes + ngram::kHeaderBytes, size - ngram::kHeaderBytes});
    std::memcpy(bytes + 56, &sum, 8);
  }
  ngram::Model model;
  if (!model.Use({bytes, size}).ok()) return 0;
  FUZZ_CHECK(model.language_count() >= 1 && model.language_count() <= ngram::kMaxLanguages, "language count");

  ngram::Scratch scratch;
  ngram::Answer answer;
  for (const char* text : {"Der kleine Hund schläft im Garten unter dem Baum.", "le chat et le chien",
                           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87"}) {
    ngram::Identify(model, text, {}, {}, 3, scratch, answer);
    FUZZ_CHECK(answer.identified, "a text with letters was not identified");
    FUZZ_CHECK(!answer.candidates.empty(), "no candidate");
    for (const ngram::Candidate& c : answer.candidates)
      FUZZ_CHECK(c.language < model.language_count(), "a candidate outside the languages");
  }
  std::vector<ngram::LanguageTable> tables = ngram::LanguagesOf(model);
  FUZZ_CHECK(tables.size() == model.language_count(), "languages read back");
  return 0;
}
