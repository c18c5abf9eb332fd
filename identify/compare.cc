// The three measures of likeness between the sample and one language:
// correlation [n = 1] of the single-character histograms, correlation
// [n = 2] of the pair histograms, and the geometrical average of the two.
#include "identify/identify.h"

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

// The three measures from the two sums.
int Finish(const SampleIndex& sample, const LanguageIndex& l, Real DotProduct1, Real DotProduct2, Scores& scores) {
  Scores s;
  if (int code = Correlation(DotProduct1, sample.Root1 * l.LangRoot1, s.Correlation1); code != 0) return code;
  if (int code = Correlation(DotProduct2, sample.Root2 * l.LangRoot2, s.Correlation2); code != 0) return code;
  long double root = 0;
  if (int code = TrySquareRoot(s.Correlation1 * s.Correlation2, root); code != 0) return code;
  if (int code = TryStore(root, s.Average); code != 0) return code;
  scores = s;
  return 0;
}

// The two sums of up to kGroup languages side by side, each addition
// stored: the sums of different languages do not depend on each other, so
// their steps overlap. A term whose language side is 0 is an exact 0 and
// leaves the sum as it is.
constexpr int kGroup = 4;

template <int N>
int GroupSums(const SampleIndex& sample, const LanguageIndex* const* languages, Real* dot1, Real* dot2) {
  Real sum1[N];
  Real sum2[N];
  for (int i = 0; i < sample.count1; ++i) {
    const SampleIndex::Term1& term = sample.terms1[i];
    for (int k = 0; k < N; ++k) {
      const LanguageIndex& l = *languages[k];
      double value = l.hist1[l.LangClip[term.code]];
      if (value == 0) continue;
      long double product = static_cast<long double>(term.value) * value;
      if (int code = TryStore(sum1[k] + product, sum1[k]); code != 0) return code;
    }
  }
  for (int i = 0; i < sample.count2; ++i) {
    const SampleIndex::Term2& term = sample.terms2[i];
    for (int k = 0; k < N; ++k) {
      const LanguageIndex& l = *languages[k];
      double value = l.hist2[l.LangClip[term.first]][l.LangClip[term.second]];
      if (value == 0) continue;
      long double product = static_cast<long double>(term.value) * value;
      if (int code = TryStore(sum2[k] + product, sum2[k]); code != 0) return code;
    }
  }
  for (int k = 0; k < N; ++k) {
    dot1[k] = sum1[k];
    dot2[k] = sum2[k];
  }
  return 0;
}

int Sums(int n, const SampleIndex& sample, const LanguageIndex* const* languages, Real* dot1, Real* dot2) {
  switch (n) {
    case 4: return GroupSums<4>(sample, languages, dot1, dot2);
    case 3: return GroupSums<3>(sample, languages, dot1, dot2);
    case 2: return GroupSums<2>(sample, languages, dot1, dot2);
    default: return GroupSums<1>(sample, languages, dot1, dot2);
  }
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
}

int Compare(const SampleIndex& sample, const LanguageIndex& language, Scores& scores) {
  const LanguageIndex* one = &language;
  Real dot1[1];
  Real dot2[1];
  if (int code = Sums(1, sample, &one, dot1, dot2); code != 0) return code;
  return Finish(sample, language, dot1[0], dot2[0], scores);
}

void CompareBatch(const SampleIndex* const* samples, int sample_count, const LanguageIndex* const* languages,
                  int language_count, Scores* scores, int* codes) {
  // Language groups outside, samples inside: a group's tables stay in the
  // cache while every sample of the batch is scored against them.
  for (int first = 0; first < language_count; first += kGroup) {
    int n = language_count - first < kGroup ? language_count - first : kGroup;
    for (int b = 0; b < sample_count; ++b) {
      const SampleIndex& sample = *samples[b];
      Real dot1[kGroup];
      Real dot2[kGroup];
      int failure = Sums(n, sample, languages + first, dot1, dot2);
      for (int k = 0; k < n; ++k) {
        std::size_t at = static_cast<std::size_t>(b) * static_cast<std::size_t>(language_count) +
                         static_cast<std::size_t>(first + k);
        codes[at] = failure != 0 ? Compare(sample, *languages[first + k], scores[at])
                                 : Finish(sample, *languages[first + k], dot1[k], dot2[k], scores[at]);
      }
    }
  }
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
