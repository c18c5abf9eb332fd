// The reliability rules and their bars, calibrated with tools/reliability
// on held-out text of every shipped language (see the README).
#include "engine/reliability.h"

#include "core/utf8.h"
#include "mirovant/mirovant.h"

namespace mirovant {

namespace {

// By the profiles: the text used, the best average, and its lead over the
// second language's, which a text shorter than lead_bytes must exceed in
// proportion.
constexpr ProfileRule kProfileRule{.min_bytes = 25, .min_score = 0.52, .min_lead = 0.012, .lead_bytes = 250};
// By n-grams: the text used, and the share of the likelihood the answer's
// language needs.
constexpr NgramRule kNgramRule{.min_bytes = 25, .min_share = 0.99L};
// A text is plain when at most 1 in kPlainShare of its bytes is a control
// byte or not part of a UTF-8 character: the profiles are of UTF-8 text.
constexpr std::size_t kPlainShare = 100;

}  // namespace

ProfileRule ProfileReliability() { return kProfileRule; }

NgramRule NgramReliability() { return kNgramRule; }

double RequiredLead(const ProfileRule& rule, std::size_t bytes) {
  return rule.min_lead *
         (static_cast<double>(bytes) < rule.lead_bytes ? rule.lead_bytes / static_cast<double>(bytes) : 1);
}

bool Reliable(const ProfileRule& rule, double best, double second, std::size_t bytes, bool plain) {
  if (!plain || bytes < rule.min_bytes || best < rule.min_score) return false;
  return best - second >= RequiredLead(rule, bytes);
}

bool Reliable(const NgramRule& rule, long double share, std::size_t bytes, bool script_known, bool plain) {
  if (!plain || !script_known || bytes < rule.min_bytes) return false;
  return share >= rule.min_share;
}

bool PlainText(std::string_view text) {
  std::size_t odd = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = Utf8Length(text, i);
    if (length == 0 || (c < 32 && c != '\t' && c != '\n' && c != '\f' && c != '\r')) ++odd;
    i += length == 0 ? 1 : length;
  }
  return odd * kPlainShare <= text.size();
}

namespace engine {

bool NgramReliable(const ngram::Answer& answer, bool plain) {
  if (answer.candidates.empty()) return false;
  return Reliable(kNgramRule, answer.candidates[0].probability, answer.used_bytes, answer.script_known, plain);
}

}  // namespace engine

}  // namespace mirovant
