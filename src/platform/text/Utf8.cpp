#include "platform/text/Utf8.h"

#include <utf8proc.h>

namespace platform {

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    decodeUtf8(utf8, out);
    return out;
}

void decodeUtf8(std::string_view utf8, std::u32string& out) {
    // Written in place: never more code points than bytes.
    out.resize(utf8.size());
    char32_t* dst = out.data();
    auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(utf8.size());
    while (left > 0) {
        if (*p < 0x80) {  // most of every text
            *dst++ = static_cast<char32_t>(*p++);
            --left;
            continue;
        }
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            // Skip one byte only, so a single stray byte costs a single replacement.
            *dst++ = U'\uFFFD';
            ++p;
            --left;
            continue;
        }
        *dst++ = static_cast<char32_t>(cp);
        p += n;
        left -= n;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    utf8proc_uint8_t buf[4];
    for (char32_t cp : text) {
        auto v = static_cast<utf8proc_int32_t>(cp);
        if (!utf8proc_codepoint_valid(v)) v = 0xFFFD;
        utf8proc_ssize_t n = utf8proc_encode_char(v, buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace platform
