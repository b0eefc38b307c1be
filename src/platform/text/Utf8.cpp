#include "platform/text/Utf8.h"

#include <utf8proc.h>

namespace platform {

Utf8Step decodeUtf8At(std::string_view utf8, std::size_t at) {
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + at);
    if (*p < 0x80) return {static_cast<char32_t>(*p), 1, true};  // most of every text
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(utf8.size() - at), &cp);
    if (n <= 0) return {U'\uFFFD', 1, false};
    return {static_cast<char32_t>(cp), static_cast<std::size_t>(n), true};
}

bool isValidUtf8(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Step step = decodeUtf8At(utf8, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    decodeUtf8(utf8, out);
    return out;
}

void decodeUtf8(std::string_view utf8, std::u32string& out) {
    // Written in place: never more code points than bytes.
    out.resize(utf8.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Step step = decodeUtf8At(utf8, i);
        out[n++] = step.codePoint;
        i += step.length;
    }
    out.resize(n);
}

void appendUtf8(std::string& out, char32_t codePoint) {
    auto v = static_cast<utf8proc_int32_t>(codePoint);
    if (!utf8proc_codepoint_valid(v)) v = 0xFFFD;
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(v, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) appendUtf8(out, cp);
    return out;
}

}  // namespace platform
