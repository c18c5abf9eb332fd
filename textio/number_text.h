// Conversions between numbers and their text, as the text streams write and
// read them.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirovant {

// Longest text FormatReal makes: sign, 36 integer digits, point, 18 decimals.
inline constexpr int kRealTextCapacity = 64;

// The text of WriteReal without its field padding; returns its length.
int FormatReal(long double value, int decimals, char* text);
// Decimal text of value; returns its length (at most 11).
int FormatInteger(std::int32_t value, char* text);

// Token syntax of ReadInteger and ReadReal; false on a token that is not a
// number of that syntax.
bool ParseInteger(std::string_view token, std::int32_t& value);
bool ParseReal(std::string_view token, long double& value);

}  // namespace mirovant
