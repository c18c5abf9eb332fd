// Identification: scoring a sample's profile against one language's, and
// keeping the best language by each measure.
//
// Errors are values: a comparison that cannot store a value gives its
// run-time error number; nothing here ends the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/short_string.h"
#include "profile/tables.h"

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
  // A Real's 40 bits and its exponent fit a double exactly; the values are
  // kept as doubles to keep the tables small.
  struct Term1 {
    std::uint8_t code;
    double value;
  };
  struct Term2 {
    std::uint8_t first;
    std::uint8_t second;
    double value;
  };
  Real Root1;
  Real Root2;
  int count1 = 0;
  int count2 = 0;
  Term1 terms1[SlotCount];
  Term2 terms2[SlotCount * SlotCount];
};

void IndexSample(const SampleProfile& profile, SampleIndex& index);

// A language's tables made ready for the sums: its histograms as doubles
// (exact copies of the Reals, half the size).
struct LanguageIndex {
  bool tame = false;  // every histogram value and root lies in 0..1
  CodeTable LangClip;
  double hist1[SlotCount + 1];
  double hist2[SlotCount + 1][SlotCount + 1];
  Real LangRoot1;
  Real LangRoot2;
};

void IndexLanguage(const LanguageProfile& profile, LanguageIndex& index);

// The scores of the sample against the language; 0, or the run-time error
// number of an arithmetic failure (only a malformed language profile makes
// one: 207 for the square root of a negative product, 205 for a value too
// large to store).
int Compare(const SampleIndex& sample, const LanguageIndex& language, Scores& scores);
// The same scores straight from the tables of the language's profile file,
// for a caller that compares each language once.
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

// The languages of the highest geometrical averages, best first; of equal
// averages the one met first comes first. Only averages above 0 count.
struct Ranking {
  static constexpr int kMaxCapacity = 256;
  struct Entry {
    int language;  // its index in the walk
    Real average;
  };
  int capacity = 0;  // how many are kept, at most kMaxCapacity
  int count = 0;
  Entry top[kMaxCapacity];

  void Offer(int language, Real average);
};

// The best results of the sample over the languages in this order, exactly
// those that Compare and BestResults::Update for each in turn give, with
// names[i] the name of languages[i], and the ranking of their averages; best
// and ranking start reset by the caller. Gives 0, or the failure of Compare,
// with failed the index of the failing language. A language that cannot
// change a best value or the ranking is counted without its exact scores.
int ScoreAll(const SampleIndex& sample, const LanguageIndex* const* languages, int count,
             std::span<const String255> names, BestResults& best, Ranking& ranking, int& failed);

}  // namespace mirovant
