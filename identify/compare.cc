// The three measures of likeness between the sample and one language:
// correlation [n = 1] of the single-character histograms, correlation
// [n = 2] of the pair histograms, and the geometrical average of the two.
#include "identify/compare.h"

#include <cmath>

namespace mirovant {

namespace {

// A correlation whose divisor (a root of the sample times the language's)
// is 0 is 0: such a profile shares nothing with the sample on that measure.
int Correlation(Real dot_product, long double divisor, Real& correlation) {
  if (divisor == 0) {
    correlation = Real{};
    return 0;
  }
  long double quotient = 0;
  if (int code = TryDivide(dot_product, divisor, quotient); code != 0) return code;
  return TryStore(quotient, correlation);
}

// A language's histogram cells, from its index or from the tables of its
// profile file: the same values, the index's doubles being exact copies.
long double Hist1At(const LanguageIndex& l, int s) { return l.hist1[s]; }
long double Hist1At(const LanguageProfile& l, int s) { return l.LangHist1[s]; }
long double Hist2At(const LanguageIndex& l, int s, int t) { return l.hist2[s][t]; }
long double Hist2At(const LanguageProfile& l, int s, int t) { return l.LangHist2[s][t]; }

// The three measures from the two sums.
template <class Language>
int Finish(const SampleIndex& sample, const Language& l, Real DotProduct1, Real DotProduct2, Scores& scores) {
  Scores s;
  if (int code = Correlation(DotProduct1, sample.Root1 * l.LangRoot1, s.Correlation1); code != 0) return code;
  if (int code = Correlation(DotProduct2, sample.Root2 * l.LangRoot2, s.Correlation2); code != 0) return code;
  long double root = 0;
  if (int code = TrySquareRoot(s.Correlation1 * s.Correlation2, root); code != 0) return code;
  if (int code = TryStore(root, s.Average); code != 0) return code;
  scores = s;
  return 0;
}

// The two sums, each addition stored. A term whose language side is 0 is an
// exact 0 and leaves the sum as it is.
template <class Language>
int Sums(const SampleIndex& sample, const Language& l, Real& dot1, Real& dot2) {
  for (int i = 0; i < sample.count1; ++i) {
    const SampleIndex::Term1& term = sample.terms1[i];
    long double value = Hist1At(l, l.LangClip[term.code]);
    if (value == 0) continue;
    if (int code = TryStore(dot1 + static_cast<long double>(term.value) * value, dot1); code != 0) return code;
  }
  for (int i = 0; i < sample.count2; ++i) {
    const SampleIndex::Term2& term = sample.terms2[i];
    long double value = Hist2At(l, l.LangClip[term.first], l.LangClip[term.second]);
    if (value == 0) continue;
    if (int code = TryStore(dot2 + static_cast<long double>(term.value) * value, dot2); code != 0) return code;
  }
  return 0;
}

// Estimates of the three measures in double precision, without a store
// between the steps. For a language whose values all lie in 0..1, as the
// program's own profiles do, each exact measure lies within a relative
// kEstimateMargin of its estimate: the exact sums round each of at most 900
// steps to 40 bits (a relative 2^-40 a step, all terms non-negative), the
// estimate to 53 bits, and the measures add a few roundings of their own.
constexpr double kEstimateMargin = 1e-7;

void Estimate(const SampleIndex& sample, const LanguageIndex& l, double& c1, double& c2, double& average) {
  double dot1 = 0;
  double dot2 = 0;
  for (int i = 0; i < sample.count1; ++i) dot1 += sample.terms1[i].value * l.hist1[l.LangClip[sample.terms1[i].code]];
  for (int i = 0; i < sample.count2; ++i) {
    const SampleIndex::Term2& term = sample.terms2[i];
    dot2 += term.value * l.hist2[l.LangClip[term.first]][l.LangClip[term.second]];
  }
  double divisor1 = static_cast<double>(sample.Root1) * static_cast<double>(l.LangRoot1);
  double divisor2 = static_cast<double>(sample.Root2) * static_cast<double>(l.LangRoot2);
  c1 = divisor1 == 0 ? 0 : dot1 / divisor1;
  c2 = divisor2 == 0 ? 0 : dot2 / divisor2;
  average = std::sqrt(c1 * c2);
}

}  // namespace

// The sums run over the codes c ascending and d ascending within c, each
// addition stored. A term with a zero factor is an exact 0 and leaves the
// stored sum unchanged: a code clipped on either side meets a slot-0 entry,
// which is 0, and so does a slot of the sample that holds no data. So only
// the sample's non-zero terms are kept, in the same order.
void IndexSample(const SampleProfile& p, SampleIndex& index) {
  index.Root1 = p.Root1;
  index.Root2 = p.Root2;
  index.count1 = index.count2 = 0;
  std::uint8_t slotted[SlotCount];
  int count = 0;
  for (int c = kFirstCode; c <= kLastCode; ++c)
    if (p.Clip[c] != 0) slotted[count++] = static_cast<std::uint8_t>(c);
  for (int i = 0; i < count; ++i) {
    std::uint8_t c = slotted[i];
    Real value1 = p.Hist1[p.Clip[c]];
    if (value1 != 0) index.terms1[index.count1++] = {c, static_cast<double>(value1)};
    for (int j = 0; j < count; ++j) {
      std::uint8_t d = slotted[j];
      Real value = p.Hist2[p.Clip[c]][p.Clip[d]];
      if (value != 0) index.terms2[index.count2++] = {c, d, static_cast<double>(value)};
    }
  }
}

void IndexLanguage(const LanguageProfile& l, LanguageIndex& index) {
  index.LangClip = l.LangClip;
  for (int s = 0; s <= SlotCount; ++s) {
    index.hist1[s] = static_cast<double>(l.LangHist1[s]);
    for (int t = 0; t <= SlotCount; ++t) index.hist2[s][t] = static_cast<double>(l.LangHist2[s][t]);
  }
  index.LangRoot1 = l.LangRoot1;
  index.LangRoot2 = l.LangRoot2;
  auto unit = [](Real value) { return value >= 0 && value <= 1; };
  index.tame = unit(l.LangRoot1) && unit(l.LangRoot2);
  for (int s = 0; s <= SlotCount; ++s) {
    index.tame = index.tame && unit(l.LangHist1[s]);
    for (int t = 0; t <= SlotCount; ++t) index.tame = index.tame && unit(l.LangHist2[s][t]);
  }
}

template <class Language>
int CompareWith(const SampleIndex& sample, const Language& language, Scores& scores) {
  Real dot1;
  Real dot2;
  if (int code = Sums(sample, language, dot1, dot2); code != 0) return code;
  return Finish(sample, language, dot1, dot2, scores);
}

int Compare(const SampleIndex& sample, const LanguageIndex& language, Scores& scores) {
  return CompareWith(sample, language, scores);
}

int Compare(const SampleIndex& sample, const LanguageProfile& language, Scores& scores) {
  return CompareWith(sample, language, scores);
}

void Ranking::Offer(int language, Real average) {
  if (average <= 0 || capacity == 0) return;
  // Best first; a later language goes after those of the same average.
  int at = count;
  while (at > 0 && top[at - 1].average < average) --at;
  if (at >= capacity) return;
  int last = count < capacity ? count : capacity - 1;
  for (int k = last; k > at; --k) top[k] = top[k - 1];
  top[at] = {language, average};
  if (count < capacity) ++count;
}

int ScoreAll(const SampleIndex& sample, const LanguageIndex* const* languages, int count,
             std::span<const String255> names, BestResults& best, Ranking& ranking, int& failed) {
  for (int i = 0; i < count; ++i) {
    const LanguageIndex& language = *languages[i];
    if (language.tame && best.BestAverage > 0) {
      // A language whose every estimate lies clearly below the best value
      // of its measure, and below the last average of a full ranking,
      // cannot change a best result or the ranking: it only counts.
      double c1, c2, average;
      Estimate(sample, language, c1, c2, average);
      constexpr double kAbove = 1 + kEstimateMargin;
      double ranking_bar = ranking.capacity == 0 ? 1e300
                           : ranking.count < ranking.capacity
                               ? 0
                               : static_cast<double>(ranking.top[ranking.capacity - 1].average);
      if (c1 * kAbove < static_cast<double>(best.BestCorrelation1) &&
          c2 * kAbove < static_cast<double>(best.BestCorrelation2) &&
          average * kAbove < static_cast<double>(best.BestAverage) && average * kAbove < ranking_bar) {
        ++best.TestedCount;
        continue;
      }
    }
    Scores scores;
    if (int code = Compare(sample, language, scores); code != 0) {
      failed = i;
      return code;
    }
    best.Update(names[static_cast<std::size_t>(i)], scores);
    ranking.Offer(i, scores.Average);
  }
  return 0;
}

void BestResults::Reset() {
  BestCorrelation1 = BestCorrelation2 = BestAverage = Real{};
  TestedCount = 0;
}

void BestResults::Update(std::string_view language, const Scores& scores) {
  if (scores.Correlation1 > BestCorrelation1) {
    BestCorrelation1 = scores.Correlation1;
    BestLanguage1 = language;
  }
  if (scores.Correlation2 > BestCorrelation2) {
    BestCorrelation2 = scores.Correlation2;
    BestLanguage2 = language;
  }
  if (scores.Average > BestAverage) {
    BestAverage = scores.Average;
    BestLanguage3 = language;
  }
  ++TestedCount;
}

}  // namespace mirovant
