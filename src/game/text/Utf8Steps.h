// @file Character steps of the typewriters: whole UTF-8 sequences, never a split one.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace game::utf8steps {

inline bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of every character, plus the text's size at the end.
inline std::vector<std::size_t> offsets(std::string_view s) {
    std::vector<std::size_t> out;
    out.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!isContinuation(s[i]) || i == 0) out.push_back(i);
    out.push_back(s.size());
    return out;
}

inline std::size_t count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!isContinuation(s[i]) || i == 0) ++n;
    return n;
}

// Start of the last character before end (0 when end is 0).
inline std::size_t lastStart(std::string_view s, std::size_t end) {
    if (end == 0) return 0;
    std::size_t i = end - 1;
    while (i > 0 && isContinuation(s[i])) --i;
    return i;
}

}  // namespace game::utf8steps
