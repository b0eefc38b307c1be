#include "platform/core/Numbers.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

namespace platform {

bool parseDoubleStrtod(std::string_view text, double& out) {
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') body.remove_prefix(1);
    // strtod also takes what from_chars refuses: blanks, a sign after the minus, hex.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.' ||
                          body.front() == 'i' || body.front() == 'I' || body.front() == 'n' || body.front() == 'N'))
        return false;
    if (body.size() > 1 && body.front() == '0' && (body[1] == 'x' || body[1] == 'X')) return false;
    if (body.front() == '.' && (body.size() == 1 || !std::isdigit(static_cast<unsigned char>(body[1])))) return false;
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

bool parseDouble(std::string_view text, double& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return false;
    out = v;
    return true;
#else
    return parseDoubleStrtod(text, out);
#endif
}

}  // namespace platform
