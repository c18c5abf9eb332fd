// The three measures of likeness between the sample and one language:
// correlation [n = 1] of the single-character histograms, correlation
// [n = 2] of the pair histograms, and the geometrical average of the two.
#include "identify/identify.h"
#include "profile/profile.h"
#include "textio/textio.h"

namespace mirovant {

String255 LanguageName;
Real BestCorrelation1;
Real BestCorrelation2;
Real BestAverage;
String255 BestLanguage1;
String255 BestLanguage2;
String255 BestLanguage3;
std::uint32_t TestedCount = 0;

namespace {

// A correlation whose divisor (a root of the sample times the language's)
// is 0 is 0: such a profile shares nothing with the sample on that measure.
Real Correlation(Real dot_product, long double divisor) {
  return divisor == 0 ? Real{} : Store(Divide(dot_product, divisor));
}

void PrintMeasure(std::string_view label, Real value, Where where = Where::current()) {
  WriteText(StandardOutput, label, where);
  WriteReal(StandardOutput, value, 7, 5, where);
  EndLine(StandardOutput, where);
}

}  // namespace

void CompareWithProfile(std::string_view profile_file_name) {
  LanguageProfile language;
  ReadProfile(profile_file_name, language);

  // The sums run over c ascending and d ascending within c. A code clipped
  // on either side meets a slot-0 entry, which is 0, and its term leaves
  // the stored sum unchanged; so only the codes with a slot on both sides
  // are visited, in the same order.
  std::uint8_t shared[kCodeCount];
  int count = 0;
  for (int c = kFirstCode; c <= kLastCode; ++c)
    if (Clip[c] != 0 && language.LangClip[c] != 0) shared[count++] = static_cast<std::uint8_t>(c);

  Real DotProduct1;
  Real DotProduct2;
  for (int i = 0; i < count; ++i) {
    int s = Clip[shared[i]];
    int ls = language.LangClip[shared[i]];
    DotProduct1 = Store(DotProduct1 + Hist1[s] * language.LangHist1[ls]);
    for (int j = 0; j < count; ++j) {
      int t = Clip[shared[j]];
      int lt = language.LangClip[shared[j]];
      DotProduct2 = Store(DotProduct2 + Hist2[s][t] * language.LangHist2[ls][lt]);
    }
  }

  Real Correlation1 = Correlation(DotProduct1, Root1 * language.LangRoot1);
  Real Correlation2 = Correlation(DotProduct2, Root2 * language.LangRoot2);
  Real Average = Store(SquareRoot(Correlation1 * Correlation2));

  WriteText(StandardOutput, LanguageName);
  WriteCharacter(StandardOutput, ':', 0);
  EndLine(StandardOutput);
  PrintMeasure(" correlation [n = 1] = ", Correlation1);
  PrintMeasure(" correlation [n = 2] = ", Correlation2);
  PrintMeasure(" geometrical average = ", Average);

  if (Correlation1 > BestCorrelation1) {
    BestCorrelation1 = Correlation1;
    BestLanguage1 = LanguageName;
  }
  if (Correlation2 > BestCorrelation2) {
    BestCorrelation2 = Correlation2;
    BestLanguage2 = LanguageName;
  }
  if (Average > BestAverage) {
    BestAverage = Average;
    BestLanguage3 = LanguageName;
  }
  ++TestedCount;
}

}  // namespace mirovant
