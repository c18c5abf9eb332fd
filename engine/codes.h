// The codes of languages as people write them. A language's own code is
// ISO 639-3, with its script where it is written in two ("srp-Latn"); a
// user may name it by that, by ISO 639-1 ("sr"), or by a BCP 47 tag
// ("sr-Latn", "zh-Hant", "pt-BR"), in any letter case.
//
// Errors: none; a code that is not one simply matches nothing.
#pragma once

#include <string>
#include <string_view>

namespace mirovant::engine {

// The shortest BCP 47 tag of a language's code: the ISO 639-1 code where the
// language has one, and its script ("sr-Latn", "zh-Hans", "en", "ast").
std::string TagOf(std::string_view code);

// Whether item names the language of that code: the code itself, or a code
// or tag of the same language whose script, when it gives one, is the
// language's. Other subtags (a region, a variant) do not narrow it.
bool CodeMatches(std::string_view code, std::string_view item);

}  // namespace mirovant::engine
