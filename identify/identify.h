// Identification: scoring a sample's profile against one language's, and
// keeping the best language by each measure.
#pragma once

#include <cstdint>
#include <string_view>

#include "profile/tables.h"
#include "textio/short_string.h"

namespace mirovant {

// The three measures of likeness of a sample and a language.
struct Scores {
  Real Correlation1;  // correlation [n = 1] of the single-character histograms
  Real Correlation2;  // correlation [n = 2] of the pair histograms
  Real Average;       // geometrical average of the two
};

// The non-zero terms of a sample's side of the two sums, in the order of
// the sums: the codes with a non-zero Hist1 value in ascending order, and
// the code pairs with a non-zero Hist2 value, ascending by the first code
// and by the second within it. Made once per sample.
struct SampleIndex {
  struct Term1 {
    std::uint8_t code;
    Real value;
  };
  struct Term2 {
    std::uint8_t first;
    std::uint8_t second;
    Real value;
  };
  const SampleProfile* profile = nullptr;
  int count1 = 0;
  int count2 = 0;
  Term1 terms1[SlotCount];
  Term2 terms2[SlotCount * SlotCount];
};

// profile must outlive the index.
void IndexSample(const SampleProfile& profile, SampleIndex& index);

// The scores of the sample against the language; 0, or the run-time error
// number of an arithmetic failure (only a malformed language profile makes
// one: 207 for the square root of a negative product, 205 for a value too
// large to store).
int Compare(const SampleIndex& sample, const LanguageProfile& language, Scores& scores);

// The best results over a walk of languages: a best value is replaced only
// by a strictly greater one, so on a tie the language met first keeps it.
struct BestResults {
  Real BestCorrelation1;
  Real BestCorrelation2;
  Real BestAverage;
  String255 BestLanguage1;
  String255 BestLanguage2;
  String255 BestLanguage3;
  std::uint32_t TestedCount = 0;  // every comparison counts

  // The values and the count go back to 0; the names stay.
  void Reset();
  void Update(std::string_view language, const Scores& scores);
};

}  // namespace mirovant
