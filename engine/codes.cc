#include "engine/codes.h"

#include <algorithm>
#include <iterator>

namespace mirovant::engine {

namespace {

struct CodePair {
  std::string_view three;
  std::string_view two;  // in kMembers: the member's code
};

constexpr CodePair kCodes[] = {
#include "engine/iso639_table.inc"
};

static_assert(std::is_sorted(std::begin(kCodes), std::end(kCodes),
                             [](const CodePair& a, const CodePair& b) { return a.three < b.three; }));

// Macrolanguages whose code (and ISO 639-1 code) users give for a member
// that has a code of its own: "no" for Bokmål and Nynorsk, "ku" for
// Kurmanji, "sh" for Bosnian, Croatian and Serbian.
constexpr CodePair kMembers[] = {
    {"hbs", "bos"}, {"hbs", "hrv"}, {"hbs", "srp"}, {"kur", "kmr"}, {"nor", "nno"}, {"nor", "nob"},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::string_view TwoOf(std::string_view three) {
  auto it = std::lower_bound(std::begin(kCodes), std::end(kCodes), three,
                             [](const CodePair& pair, std::string_view key) { return pair.three < key; });
  return it != std::end(kCodes) && it->three == three ? it->two : std::string_view{};
}

std::string_view ThreeOf(std::string_view two) {
  for (const CodePair& pair : kCodes)
    if (pair.two == two) return pair.three;
  return {};
}

// A code or tag taken apart: its language as ISO 639-3 and its script
// (four letters, lower case), each empty when it has none.
struct Parts {
  std::string language;
  std::string script;
};

Parts Split(std::string_view text) {
  std::string lower = Lower(text);
  std::replace(lower.begin(), lower.end(), '_', '-');
  Parts parts;
  std::string_view rest(lower);
  std::size_t dash = rest.find('-');
  std::string_view language = rest.substr(0, dash);
  if (language.size() == 2) {
    parts.language = std::string(ThreeOf(language));
  } else if (language.size() == 3) {
    parts.language = std::string(language);
  }
  while (dash != std::string_view::npos) {
    rest.remove_prefix(dash + 1);
    dash = rest.find('-');
    std::string_view subtag = rest.substr(0, dash);
    if (subtag.size() == 4 && parts.script.empty()) parts.script = std::string(subtag);
  }
  return parts;
}

}  // namespace

std::string TagOf(std::string_view code) {
  Parts parts = Split(code);
  if (parts.language.empty() || parts.language == "und") return std::string(code);
  std::string_view two = TwoOf(parts.language);
  std::string tag = two.empty() ? parts.language : std::string(two);
  if (!parts.script.empty()) {
    tag += '-';
    tag += static_cast<char>(parts.script[0] - 'a' + 'A');
    tag += parts.script.substr(1);
  }
  return tag;
}

bool CodeMatches(std::string_view code, std::string_view item) {
  Parts own = Split(code);
  Parts named = Split(item);
  if (own.language.empty() || own.language == "und" || named.language.empty()) return false;
  bool same = named.language == own.language;
  for (const CodePair& member : kMembers) same = same || (named.language == member.three && own.language == member.two);
  return same && (named.script.empty() || named.script == own.script);
}

}  // namespace mirovant::engine
