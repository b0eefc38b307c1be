// @file Unicode helpers for texts kept as UTF-8: white space, punctuation, UTF-16 lengths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

// The White_Space property: Zs, Zl, Zp plus U+0009..U+000D and U+0085 (25 code points).
bool isWhiteSpace(char32_t cp);
// General categories Pc, Pd, Ps, Pe, Pi, Pf, Po.
bool isPunctuation(char32_t cp);

// Leading and trailing White_Space removed.
std::string trimWhiteSpace(std::string_view text);
// Last code point, or 0 for an empty text.
char32_t lastCodePoint(std::string_view text);
// Lengths the game compares are in UTF-16 code units, as on the phones it was made for.
std::size_t utf16Length(std::string_view text);

// Case-folded copy for comparisons that ignore letter case; invalid UTF-8 comes back unchanged.
std::string foldCase(std::string_view text);
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

}  // namespace game
