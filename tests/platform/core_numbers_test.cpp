#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Numbers.h"

namespace {

struct Case {
    const char* name;
    const char* text;
    bool ok;
    double value;  // when ok and finite
};

class NumberCases : public ::testing::TestWithParam<Case> {};

// The web build reads numbers with the strtod path; both must agree with from_chars' rules.
TEST_P(NumberCases, BothReadersAgree) {
    const Case& c = GetParam();
    for (auto reader : {&platform::parseDouble, &platform::parseDoubleStrtod}) {
        double v = -12345;
        bool ok = reader(c.text, v);
        EXPECT_EQ(ok, c.ok) << (reader == &platform::parseDouble ? "from_chars" : "strtod");
        if (ok && c.ok && std::isfinite(c.value)) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
        if (!ok) {
            EXPECT_EQ(v, -12345) << "a refused text leaves the output alone";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberCases,
                         ::testing::Values(Case{"Integer", "3", true, 3}, Case{"Fraction", "0.25", true, 0.25},
                                           Case{"Negative", "-1.5", true, -1.5},
                                           Case{"LeadingPoint", ".5", true, 0.5},
                                           Case{"Exponent", "1e-3", true, 0.001},
                                           Case{"Infinity", "inf", true, INFINITY},
                                           Case{"Empty", "", false, 0}, Case{"PlusSign", "+1", false, 0},
                                           Case{"LeadingBlank", " 1", false, 0},
                                           Case{"TrailingBlank", "1 ", false, 0},
                                           Case{"Hex", "0x10", false, 0}, Case{"NegativeHex", "-0x1", false, 0},
                                           Case{"Word", "abc", false, 0}, Case{"LonePoint", ".", false, 0},
                                           Case{"DoubleMinus", "--1", false, 0},
                                           Case{"Overflow", "1e999", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
