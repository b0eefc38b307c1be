// @file UTF-8 <-> code points. Broken input never throws: bad bytes become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One code point of utf8 at byte offset `at` (at < size). A byte that starts no valid sequence
// is one U+FFFD of length 1, so a single stray byte costs a single replacement.
struct Utf8Step {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};
Utf8Step decodeUtf8At(std::string_view utf8, std::size_t at);
bool isValidUtf8(std::string_view utf8);

std::u32string decodeUtf8(std::string_view utf8);
void decodeUtf8(std::string_view utf8, std::u32string& out);
std::string encodeUtf8(std::u32string_view text);
// Appends one code point; an invalid one is written as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform
