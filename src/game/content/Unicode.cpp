#include "game/content/Unicode.h"

#include <cstdlib>
#include <vector>

#include <utf8proc.h>

#include "platform/text/Utf8.h"

namespace game {

namespace {

struct Decoded {
    char32_t cp;
    std::size_t offset;
    std::size_t length;
};

std::vector<Decoded> decodeWithOffsets(std::string_view text) {
    std::vector<Decoded> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto step = platform::decodeUtf8At(text, i);
        out.push_back({step.codePoint, i, step.length});
        i += step.length;
    }
    return out;
}

}  // namespace

bool isWhiteSpace(char32_t cp) {
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
    if (cp > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return true;
        default:
            return false;
    }
}

bool isPunctuation(char32_t cp) {
    if (cp > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO:
            return true;
        default:
            return false;
    }
}

std::string trimWhiteSpace(std::string_view text) {
    auto cps = decodeWithOffsets(text);
    std::size_t first = 0;
    while (first < cps.size() && isWhiteSpace(cps[first].cp)) ++first;
    if (first == cps.size()) return {};
    std::size_t last = cps.size() - 1;
    while (last > first && isWhiteSpace(cps[last].cp)) --last;
    auto begin = cps[first].offset;
    auto end = cps[last].offset + cps[last].length;
    return std::string(text.substr(begin, end - begin));
}

char32_t lastCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    // Step back over continuation bytes to the start of the last sequence.
    std::size_t start = text.size() - 1;
    std::size_t steps = 0;
    while (start > 0 && steps < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
        ++steps;
    }
    auto tail = decodeWithOffsets(text.substr(start));
    return tail.empty() ? 0 : tail.back().cp;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const auto& d : decodeWithOffsets(text)) units += d.cp >= 0x10000 ? 2 : 1;
    return units;
}

std::string foldCase(std::string_view text) {
    utf8proc_uint8_t* folded = nullptr;
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                          static_cast<utf8proc_ssize_t>(text.size()), &folded,
                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    if (n < 0) {
        std::free(folded);
        return std::string(text);
    }
    std::string out(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
    std::free(folded);
    return out;
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return false;
    return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
}

}  // namespace game
