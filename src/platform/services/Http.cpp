#include "platform/services/Http.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::string encodeForm(const FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& s) {
        for (unsigned char c : s) {
            bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_' || c == '~';
            if (unreserved) out += static_cast<char>(c);
            else if (c == ' ') out += '+';
            else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            }
        }
    };
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        encode(out, fields[i].first);
        out += '=';
        encode(out, fields[i].second);
    }
    return out;
}

std::string httpAddressProblem(const std::string& url) {
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return "blanks or control characters in the address";
    std::string scheme = url.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t hostStart = 0;
    if (scheme.starts_with("http://")) hostStart = 7;
    else if (scheme.starts_with("https://")) hostStart = 8;
    else return "only http and https addresses are allowed";
    std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string::npos) return "bad IPv6 host";
        host = host.substr(1, close - 1);
    } else if (auto colon = host.find(':'); colon != std::string::npos) {
        std::string port = host.substr(colon + 1);
        host.resize(colon);
        if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return "bad port";
    }
    if (host.empty()) return "no host";
    return {};
}

}  // namespace platform
