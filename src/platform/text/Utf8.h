// @file UTF-8 <-> code points. Broken input never throws: bad bytes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u32string decodeUtf8(std::string_view utf8);
void decodeUtf8(std::string_view utf8, std::u32string& out);
std::string encodeUtf8(std::u32string_view text);

}  // namespace platform
