// @file What text layout needs to know about a font at one size, in logical pixels.
#pragma once

namespace platform {

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    virtual float advance(char32_t cp) const = 0;
    virtual float kerning(char32_t left, char32_t right) const = 0;
    virtual float lineHeight() const = 0;
    virtual float ascent() const = 0;
};

}  // namespace platform
