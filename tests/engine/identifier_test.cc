// The library's interface as a program embedding it meets it: errors as
// values, answers that do not depend on the thread or the number of
// threads, and the caller's floating-point settings left as they were.
#include <gtest/gtest.h>

#include <fenv.h>
#include <fpu_control.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mirovant/mirovant.h"
#include "support/program.h"

namespace mirovant {
namespace {

// Opens an Identifier with varied Options in each test, passes it texts and checks the Results.
// Open has to succeed before Identify can give an answer; until then Identify reports kNotOpen
// with the language "und". Texts supplies the samples and Key flattens a Result into one string,
// so that answers from different threads or floating-point settings can be compared by simple
// equality. No identifier is shared between tests.
const std::string kLanguages = MIROVANT_SOURCE_DIR "/languages";

// Texts of several languages and lengths, and some that are not text.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  const std::string snippets = test::ReadFile(MIROVANT_SOURCE_DIR "/tests/id/fixtures/snippets.txt");
  // Takes only lines closed by a line feed, without it: "ab\ncd" gives "ab" alone, and two line
  // feeds in a row give an empty text.
  for (std::size_t start = 0, end; (end = snippets.find('\n', start)) != std::string::npos; start = end + 1)
    texts.push_back(snippets.substr(start, end - start));
  texts.push_back("");
  texts.push_back("12345 67890");
  // The length is passed because the bytes hold a NUL; without it the string would end there and
  // keep two bytes instead of four.
  texts.push_back(std::string("\xff\xfe\x00\x01", 4));
  return texts;
}

std::string Key(const Result& r) {
  std::string key = std::to_string(StatusNumber(r.error)) + r.error.message + "|" + r.best.language + "|" +
                    r.best.code + "|" + std::to_string(r.best.score) + (r.reliable ? "|r" : "|u") +
                    std::to_string(r.used_bytes);
  for (const Answer& c : r.candidates) key += "|" + c.language + ":" + std::to_string(c.score);
  if (r.has_measures) key += "|" + r.average.language + r.n1.language + r.n2.language;
  return key;
}

TEST(Identifier, FailuresAreValues) {
  struct Case {
    Options options;
    Failure failure;
    std::string message_part;
  };
  Options missing;
  missing.languages = "/nonexistent/languages";
  Options unknown;
  unknown.languages = kLanguages;
  unknown.only = {"Klingon"};
  test::ScratchDir profiles_only;  // a list and its profile, no model
  profiles_only.Write("mirovant.lst", "English english.lng\r\n");
  profiles_only.Write("english.lng", test::ReadFile(kLanguages + "/english.lng"));
  Options ngram_without_model;
  ngram_without_model.languages = profiles_only.path();
  ngram_without_model.method = Method::kNgram;
  Options prior_for_profiles;
  prior_for_profiles.languages = kLanguages;
  prior_for_profiles.method = Method::kProfile;
  prior_for_profiles.prior = Prior::kUniform;
  for (const Case& c : std::vector<Case>{{missing, Failure::kNoLanguages, "/nonexistent/languages: no mirovant.lst"},
                                         {prior_for_profiles, Failure::kBadOptions, "a prior is for the n-gram method"},
                                         {unknown, Failure::kUnknownLanguage, "unknown language 'Klingon'"},
                                         {ngram_without_model, Failure::kCannotRead, "ngram.model: No such file"}}) {
    Identifier identifier;
    Status status = identifier.Open(c.options);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.error.failure, c.failure) << status.error.message;
    EXPECT_EQ(status.error.legacy_code, 0);
    EXPECT_NE(status.error.message.find(c.message_part), std::string::npos) << status.error.message;
    EXPECT_FALSE(identifier.is_open());
    Result r = identifier.Identify("Ceci est une phrase en français.");
    EXPECT_EQ(r.error.failure, Failure::kNotOpen);
    EXPECT_EQ(StatusNumber(r.error), 2);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.best.language, "und");
  }

  // A model that is there but cannot be opened is an error, as a damaged
  // one is, and not taken for no model: the profiles must not answer.
  struct UnopenedCase {
    const char* what;
    const char* target;  // of the link in the model's place
    const char* message_part;
  };
  for (const UnopenedCase& c : {UnopenedCase{"dangling link", "missing.model", "ngram.model: No such file"},
                                UnopenedCase{"link to itself", "ngram.model", "ngram.model: Too many levels"}}) {
    test::ScratchDir folder;
    folder.Write("mirovant.lst", "English english.lng\r\n");
    folder.Write("english.lng", test::ReadFile(kLanguages + "/english.lng"));
    ASSERT_EQ(::symlink(c.target, folder.File("ngram.model").c_str()), 0) << c.what;
    Options options;
    options.languages = folder.path();
    Identifier identifier;
    Status status = identifier.Open(options);
    EXPECT_EQ(status.error.failure, Failure::kCannotRead) << c.what << ": " << status.error.message;
    EXPECT_NE(status.error.message.find(c.message_part), std::string::npos) << c.what << ": " << status.error.message;
    EXPECT_FALSE(identifier.is_open()) << c.what;
  }

  Identifier identifier;
  Options options;
  options.languages = kLanguages;
  ASSERT_TRUE(identifier.Open(options).ok());
  for (std::string_view text : {std::string_view(""), std::string_view("12345 !!! 67890")}) {
    Result r = identifier.Identify(text);
    EXPECT_EQ(r.error.failure, Failure::kNoText) << text;
    EXPECT_EQ(StatusNumber(r.error), 1);
    EXPECT_FALSE(r.error.message.empty());
    EXPECT_EQ(r.best.language, "und");
    EXPECT_FALSE(r.reliable);
  }
}

TEST(Identifier, ChosenLanguagesAndMethod) {
  Identifier identifier;
  Options options;
  options.languages = kLanguages;
  options.method = Method::kProfile;
  options.only = {"fra", "Italian"};
  ASSERT_TRUE(identifier.Open(options).ok());
  EXPECT_EQ(identifier.method(), Method::kProfile);
  std::vector<Language> languages = identifier.languages();
  ASSERT_EQ(languages.size(), 2u);
  EXPECT_EQ(languages[0].code, "fra");
  EXPECT_EQ(languages[1].name, "Italian");
  Result r = identifier.Identify("Das ist ein ganz gewöhnlicher deutscher Satz, nichts weiter.", 5);
  EXPECT_EQ(r.method, Method::kProfile);
  EXPECT_TRUE(r.best.language == "French" || r.best.language == "Italian") << r.best.language;
  EXPECT_EQ(r.candidates.size(), 2u);  // no more than there are languages
  EXPECT_TRUE(r.has_measures);
}

// The model's checksum as its file's header records it (bytes 56 to 64,
// little-endian), and 0 by the profiles.
TEST(Identifier, ModelChecksumIsTheOneItsFileRecords) {
  const std::string file = test::ReadFile(kLanguages + "/ngram.model");
  ASSERT_GE(file.size(), 64u);
  std::uint64_t recorded = 0;
  for (int i = 7; i >= 0; --i) recorded = recorded << 8 | static_cast<unsigned char>(file[56 + i]);
  for (Method method : {Method::kNgram, Method::kProfile}) {
    Identifier identifier;
    Options options;
    options.languages = kLanguages;
    options.method = method;
    ASSERT_TRUE(identifier.Open(options).ok());
    EXPECT_EQ(identifier.model_checksum(), method == Method::kNgram ? recorded : 0u);
  }
  EXPECT_EQ(Identifier().model_checksum(), 0u);
}

// One identifier, many threads at once, each identifying every text: all
// give the answers of one thread alone; so do IdentifyMany on 1 and on 8
// threads.
TEST(Identifier, SameAnswersOnEveryThread) {
  for (Method method : {Method::kNgram, Method::kProfile}) {
    Identifier identifier;
    Options options;
    options.languages = kLanguages;
    options.method = method;
    ASSERT_TRUE(identifier.Open(options).ok());
    const std::vector<std::string> texts = Texts();
    std::vector<std::string> expected;
    for (const std::string& text : texts) expected.push_back(Key(identifier.Identify(text)));

    // Sized before any thread starts: the outer vector never reallocates, and each thread writes
    // only its own element, so no lock is needed.
    std::vector<std::vector<std::string>> seen(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
      // t is captured by value because the loop goes on changing it while the threads run.
      threads.emplace_back([&, t] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          // The shift only rotates the order, so every text is still visited once. With 100 texts,
          // thread 2 starts at 74 and ends at 73.
          std::size_t k = (i + t * 37) % texts.size();  // each thread in its own order
          seen[t].resize(texts.size());
          seen[t][k] = Key(identifier.Identify(texts[k]));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const auto& answers : seen) EXPECT_EQ(answers, expected);

    // The views borrow the bytes of texts, which therefore has to outlive both IdentifyMany calls.
    std::vector<std::string_view> views(texts.begin(), texts.end());
    for (int count : {1, 8}) {
      std::vector<Result> many = identifier.IdentifyMany(views, count);
      ASSERT_EQ(many.size(), texts.size());
      for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Key(many[i]), expected[i]) << i;
    }
  }
}

// Enough texts for many blocks give the same answers on every number of
// threads; an identifier whose threads are running is inherited by a child
// of fork(), which identifies as well (on its own thread) and ends.
TEST(Identifier, SameAnswersOnAnyThreadsAndInAForkedChild) {
  Identifier identifier;
  Options options;
  options.languages = kLanguages;
  ASSERT_TRUE(identifier.Open(options).ok());
  std::vector<std::string> texts;
  for (int copy = 0; copy < 8; ++copy)
    for (const std::string& text : Texts()) texts.push_back(text.substr(0, text.size() - text.size() * copy / 16));
  std::vector<std::string_view> views(texts.begin(), texts.end());
  auto keys = [&](int threads) {
    std::vector<std::string> out;
    for (const Result& r : identifier.IdentifyMany(views, threads)) out.push_back(Key(r));
    return out;
  };
  const std::vector<std::string> one = keys(1);
  for (int threads : {2, 3, 8, 16}) EXPECT_EQ(keys(threads), one) << threads << " threads";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    const bool same = keys(8) == one && Key(identifier.Identify(texts[3])) == one[3];
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Identifier, LeavesTheCallersFloatingPointSettings) {
  Identifier identifier;
  Options options;
  options.languages = kLanguages;
  options.profile_measures = true;
  ASSERT_TRUE(identifier.Open(options).ok());
  fpu_control_t before;
  _FPU_GETCW(before);
  fpu_control_t doubles = static_cast<fpu_control_t>((before & ~_FPU_EXTENDED) | _FPU_DOUBLE);
  _FPU_SETCW(doubles);
  std::fesetround(FE_UPWARD);
  fpu_control_t set;
  _FPU_GETCW(set);
  Result r = identifier.Identify("Ceci est une phrase en français, assez longue pour qu'on la reconnaisse.");
  fpu_control_t after;
  _FPU_GETCW(after);
  const int rounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  _FPU_SETCW(before);
  EXPECT_EQ(after, set);
  EXPECT_EQ(set & _FPU_EXTENDED, _FPU_DOUBLE);
  EXPECT_EQ(rounding, FE_UPWARD);

  // And the answer is the one made at the working precision.
  Result plain = identifier.Identify("Ceci est une phrase en français, assez longue pour qu'on la reconnaisse.");
  EXPECT_EQ(Key(r), Key(plain));
  EXPECT_EQ(r.best.code, "fra");
}

}  // namespace
}  // namespace mirovant
