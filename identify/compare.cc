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

}  // namespace

// The sums run over the codes c ascending and d ascending within c, each
// addition stored. A term with a zero factor is an exact 0 and leaves the
// stored sum unchanged: a code clipped on either side meets a slot-0 entry,
// which is 0, and so does a slot of the sample that holds no data. So only
// the sample's non-zero terms are visited, in the same order.
void IndexSample(const SampleProfile& p, SampleIndex& index) {
  index.profile = &p;
  index.count1 = index.count2 = 0;
  std::uint8_t slotted[SlotCount];
  int count = 0;
  for (int c = kFirstCode; c <= kLastCode; ++c)
    if (p.Clip[c] != 0) slotted[count++] = static_cast<std::uint8_t>(c);
  for (int i = 0; i < count; ++i) {
    std::uint8_t c = slotted[i];
    if (p.Hist1[p.Clip[c]] != 0) index.terms1[index.count1++] = {c, p.Hist1[p.Clip[c]]};
    for (int j = 0; j < count; ++j) {
      std::uint8_t d = slotted[j];
      Real value = p.Hist2[p.Clip[c]][p.Clip[d]];
      if (value != 0) index.terms2[index.count2++] = {c, d, value};
    }
  }
}

int Compare(const SampleIndex& sample, const LanguageProfile& language, Scores& scores) {
  const SampleProfile& p = *sample.profile;
  Real DotProduct1;
  Real DotProduct2;
  // A term whose language side is 0 leaves the sum as it is, too.
  for (int i = 0; i < sample.count1; ++i) {
    const SampleIndex::Term1& term = sample.terms1[i];
    long double product = term.value * language.LangHist1[language.LangClip[term.code]];
    if (product == 0) continue;
    if (int code = TryStore(DotProduct1 + product, DotProduct1); code != 0) return code;
  }
  for (int i = 0; i < sample.count2; ++i) {
    const SampleIndex::Term2& term = sample.terms2[i];
    long double product = term.value * language.LangHist2[language.LangClip[term.first]][language.LangClip[term.second]];
    if (product == 0) continue;
    if (int code = TryStore(DotProduct2 + product, DotProduct2); code != 0) return code;
  }

  Scores s;
  if (int code = Correlation(DotProduct1, p.Root1 * language.LangRoot1, s.Correlation1); code != 0) return code;
  if (int code = Correlation(DotProduct2, p.Root2 * language.LangRoot2, s.Correlation2); code != 0) return code;
  long double root = 0;
  if (int code = TrySquareRoot(s.Correlation1 * s.Correlation2, root); code != 0) return code;
  if (int code = TryStore(root, s.Average); code != 0) return code;
  scores = s;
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
