#include "engine/identify.h"

#include <algorithm>
#include <string>

#include "core/real.h"
#include "core/utf8.h"
#include "engine/codes.h"
#include "engine/encoding.h"
#include "engine/reliability.h"
#include "profile/profile.h"

namespace mirovant::engine {

namespace {

// A text not identified: no answer, only why.
void Fail(Result& result, Failure failure, int legacy_code, std::string message) {
  result = Result{};
  result.error = {failure, legacy_code, std::move(message)};
}

// A share in [0, 1] as a Real, which a double holds exactly.
double ShareScore(long double probability) {
  Real stored;
  TryStore(probability, stored);  // a share always fits
  return static_cast<double>(static_cast<long double>(stored));
}

double Score(Real value) { return static_cast<double>(static_cast<long double>(value)); }

// The best language by a measure; "und" when none scored above 0 (a text
// of digits and signs alone, say), where mirovant names none.
Answer Named(const LanguageSet& set, const String255& name, Real score) {
  if (name.empty()) return {"und", "und", "und", Score(score)};
  const std::string& code = CodeOf(set, name.view());
  return {std::string(name.view()), code, TagOf(code), Score(score)};
}

// The profiles' answer for one text; false, with the failure in result.
bool IdentifyByProfiles(std::string_view text, const LanguageSet& set, int candidates, ProfileScratch& work,
                        Result& result) {
  TextOutcome outcome = ProfileOfText(text, work.profile, work.series);
  if (outcome.status == TextStatus::kTooShort) {
    Fail(result, Failure::kNoText, 0, "no text to identify (fewer than 2 data points)");
    return false;
  }
  if (outcome.error != 0) {
    Fail(result, Failure::kRunTimeError, outcome.error,
         "run-time error " + std::to_string(outcome.error) + " in the profile of the text");
    return false;
  }
  IndexSample(work.profile, work.index);
  BestResults& best = work.best;
  best = BestResults{};  // names too: a name from the last text must not stay
  work.ranking.capacity = std::max(candidates, 2);
  work.ranking.count = 0;
  int failed = 0;
  if (int code = ScoreAll(work.index, set.indexes.data(), static_cast<int>(set.indexes.size()), set.names, best,
                          work.ranking, failed);
      code != 0) {
    Fail(result, Failure::kRunTimeError, code,
         "run-time error " + std::to_string(code) + " against the profile " +
             set.languages[static_cast<std::size_t>(failed)].path);
    return false;
  }
  result.has_measures = true;
  result.average = Named(set, best.BestLanguage3, best.BestAverage);
  result.n1 = Named(set, best.BestLanguage1, best.BestCorrelation1);
  result.n2 = Named(set, best.BestLanguage2, best.BestCorrelation2);
  result.measures_truncated = outcome.status == TextStatus::kCut;

  // The answer, when the profiles give it.
  result.method = Method::kProfile;
  result.best = result.average;
  result.truncated = result.measures_truncated;
  result.used_bytes = outcome.used_bytes;
  const std::size_t shown = std::min(static_cast<std::size_t>(std::max(candidates, 0)),
                                     static_cast<std::size_t>(work.ranking.count));
  result.candidates.clear();
  for (std::size_t k = 0; k < shown; ++k) {
    const Ranking::Entry& e = work.ranking.top[k];
    const Language& language = set.languages[static_cast<std::size_t>(e.language)];
    result.candidates.push_back({language.name, language.code, TagOf(language.code), Score(e.average)});
  }
  double first = work.ranking.count < 1 ? 0 : static_cast<double>(work.ranking.top[0].average);
  double second = work.ranking.count < 2 ? 0 : static_cast<double>(work.ranking.top[1].average);
  result.reliable = Reliable(ProfileReliability(), first, second, outcome.used_bytes,
                             PlainText(text.substr(0, outcome.used_bytes)));
  return true;
}

void IdentifyByNgrams(std::string_view text, const NgramSet& set, int candidates, ngram::Scratch& scratch,
                      ngram::Answer& answer, Result& result) {
  ngram::Identify(set.model, text, set.allowed, set.prior, candidates, scratch, answer);
  if (!answer.identified) return Fail(result, Failure::kNoText, 0, "no text to identify (no letters)");
  result.method = Method::kNgram;
  ngram::ModelLanguage best = set.model.language(answer.candidates[0].language);
  result.best = {std::string(best.name), std::string(best.code), TagOf(best.code),
                 ShareScore(answer.candidates[0].probability)};
  result.used_bytes = answer.used_bytes;
  result.truncated = answer.used_bytes < text.size();
  result.reliable = NgramReliable(answer, PlainText(text.substr(0, answer.used_bytes)));
  const std::size_t shown =
      std::min(static_cast<std::size_t>(std::max(candidates, 0)), answer.candidates.size());
  result.candidates.clear();
  for (std::size_t k = 0; k < shown; ++k) {
    ngram::ModelLanguage language = set.model.language(answer.candidates[k].language);
    result.candidates.push_back({std::string(language.name), std::string(language.code), TagOf(language.code),
                                 ShareScore(answer.candidates[k].probability)});
  }
}

// The text as the engines take it. The n-grams make it NFC themselves; the
// profiles need it done. Of a long text, only the beginning that both
// methods read is prepared: the n-grams' kTextBytes and a byte more (so
// that they still see it cut), and the profiles' bytes up to the first
// point a count refuses.
std::string_view Prepared(std::string_view text, const Engines& engines, Workspace& work) {
  if (engines.raw) return text;
  const bool profiles = engines.profiles != nullptr;
  if (text.size() <= kPreparePiece) return PrepareText(text, profiles, work.encoding);
  ProfileReach reach(work.profiles.profile);
  std::size_t taken = 0;
  return PrepareText(text, profiles, work.encoding, [&](std::string_view prepared) {
    if (engines.ngram != nullptr && prepared.size() <= ngram::kTextBytes) return false;
    if (!profiles) return true;
    const bool refused = reach.Take(prepared.substr(taken));
    taken = prepared.size();
    return refused;
  });
}

}  // namespace

void IdentifyTexts(std::span<const std::string_view> texts, const Engines& engines, int candidates, Workspace& work,
                   std::span<Result> results) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Result& result = results[i];
    result = Result{};
    const std::string_view text = Prepared(texts[i], engines, work);
    if (engines.profiles == nullptr || IdentifyByProfiles(text, *engines.profiles, candidates, work.profiles, result)) {
      if (engines.ngram != nullptr) IdentifyByNgrams(text, *engines.ngram, candidates, work.ngram, work.answer, result);
    }
    if (texts[i].size() > kPreparePiece) ShrinkLongBuffers(work.encoding);
  }
}

}  // namespace mirovant::engine
