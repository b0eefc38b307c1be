// @file Decimal numbers from text without a locale, for the command line and scripts.
#pragma once

#include <string_view>

namespace platform {

// The whole text is one number as std::from_chars reads it: an optional '-', digits, a point,
// an exponent, or inf / nan; no blanks, no '+', no hex. False when it is not, or out of range.
bool parseDouble(std::string_view text, double& out);

// The same rules on strtod, for C++ libraries without a floating-point from_chars (the web
// build's); always built, so the desktop tests hold the two to one behaviour.
bool parseDoubleStrtod(std::string_view text, double& out);

}  // namespace platform
