// A font where every character is 10 wide, except where a test says otherwise; counts its use.
#pragma once

#include <map>

#include "platform/text/FontMetrics.h"

struct MockFont : platform::FontMetrics {
    std::map<char32_t, float> widths;
    std::map<std::pair<char32_t, char32_t>, float> kern;
    mutable int measured = 0;

    float advance(char32_t cp) const override {
        ++measured;
        auto it = widths.find(cp);
        return it == widths.end() ? 10.0f : it->second;
    }
    float kerning(char32_t a, char32_t b) const override {
        auto it = kern.find({a, b});
        return it == kern.end() ? 0.0f : it->second;
    }
    float lineHeight() const override { return 20; }
    float ascent() const override { return 16; }
};
