// The reliability rules at their edges, with the bars the library marks
// its answers by: each bar met exactly, and missed by one step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "mirovant/mirovant.h"

namespace mirovant {
namespace {

// The second average that leaves best a lead of exactly `lead` where the
// doubles allow it, else of the least lead above it.
double SecondAt(double best, double lead) {
  double second = best - lead;
  while (best - second < lead) second = std::nextafter(second, -1.0);
  while (best - std::nextafter(second, 1.0) >= lead) second = std::nextafter(second, 1.0);
  return second;
}

TEST(ProfileReliability, LengthAndScore) {
  const ProfileRule rule = ProfileReliability();
  struct Case {
    const char* what;
    double best, second;
    std::size_t bytes;
    bool plain, reliable;
  };
  const double below_score = std::nextafter(0.52, 0.0);
  const Case cases[] = {
      {"24 bytes", 0.9, 0.0, 24, true, false},
      {"25 bytes", 0.9, 0.0, 25, true, true},
      {"score at its bar", 0.52, 0.0, 1000, true, true},
      {"score one step below", below_score, 0.0, 1000, true, false},
      {"score at its bar at 25 bytes", 0.52, 0.0, 25, true, true},
      {"not plain text", 0.9, 0.0, 1000, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Reliable(rule, c.best, c.second, c.bytes, c.plain), c.reliable) << c.what;
}

TEST(ProfileReliability, LeadScaledBelow250Bytes) {
  const ProfileRule rule = ProfileReliability();
  struct Case {
    std::size_t bytes;
    double lead;  // the lead the text needs
    bool exact;   // whether 0.75 minus a double can be that lead exactly
  };
  const Case cases[] = {
      {25, 0.12, true},       {128, 0.0234375, true}, {249, 0.012048192771084338, false},
      {250, 0.012, false},    {251, 0.012, false},    {1000, 0.012, false},
      {100000, 0.012, false},
  };
  const double best = 0.75;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
    const double lead = RequiredLead(rule, c.bytes);
    EXPECT_DOUBLE_EQ(lead, c.lead);
    const double at = SecondAt(best, lead);
    EXPECT_EQ(best - at == lead, c.exact);  // where exact, a strict bar would fail here
    EXPECT_TRUE(Reliable(rule, best, at, c.bytes, true));
    EXPECT_FALSE(Reliable(rule, best, std::nextafter(at, 1.0), c.bytes, true));
  }
  // The bar of 250 bytes and more is not enough below them.
  EXPECT_FALSE(Reliable(rule, best, SecondAt(best, 0.012), 249, true));
}

TEST(NgramReliability, LengthShareScriptAndText) {
  const NgramRule rule = NgramReliability();
  struct Case {
    const char* what;
    long double share;
    std::size_t bytes;
    bool script_known, plain, reliable;
  };
  const Case cases[] = {
      {"share at its bar", 0.99L, 25, true, true, true},
      {"24 bytes", 0.99L, 24, true, true, false},
      {"share one step below", std::nextafter(0.99L, 0.0L), 25, true, true, false},
      // The bar is 0.99 in the working precision: the double nearest
      // 0.99 is below it.
      {"the double 0.99", static_cast<long double>(0.99), 1000, true, true, false},
      {"all of the likelihood", 1.0L, 1000, true, true, true},
      {"a script no language writes", 1.0L, 1000, false, true, false},
      {"not plain text", 1.0L, 1000, true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Reliable(rule, c.share, c.bytes, c.script_known, c.plain), c.reliable) << c.what;
}

TEST(PlainText, AtMostOneOddByteIn100) {
  const std::string letters(99, 'a');
  struct Case {
    const char* what;
    std::string text;
    bool plain;
  };
  const Case cases[] = {
      {"nothing", "", true},
      {"one control byte in 100", letters + '\x01', true},
      {"one control byte in 99", letters.substr(1) + '\x01', false},
      {"a stray continuation byte in 99", letters.substr(1) + '\x80', false},
      {"tab, line ends, form feed", "a\tb\nc\rd\fe", true},
      {"UTF-8 letters", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"a cut UTF-8 letter", "\xC3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainText(c.text), c.plain) << c.what;
}

}  // namespace
}  // namespace mirovant
