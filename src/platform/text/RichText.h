// @file Colour-tagged text: "<#RRGGBBAA>...</color>" parsed into plain code points plus colour runs.
//
// A label's layout only depends on the plain text, so the typewriters can move their tags every
// character without words ever jumping between lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

// From `start` up to the next run's start the text has `color`; no colour means the label's own.
struct ColorRun {
    std::size_t start = 0;
    std::optional<Color> color;
    friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

struct RichText {
    std::u32string text;          // tags removed
    std::vector<ColorRun> runs;   // sorted by start, never empty, first starts at 0
};

// Tags nest; a tag without a partner, or a malformed one, stays in the text as typed.
// Besides the 8-digit form the 6-digit "<#RRGGBB>" (opaque) is accepted, as authors write it.
RichText parseRichText(std::string_view utf8);
RichText parseRichText(std::u32string_view text);
// The same into an existing value, reusing its storage (the typewriters parse every character).
void parseRichText(std::u32string_view text, RichText& out);

// The colour of every code point, runs resolved against the label's base colour.
void resolveColors(const std::vector<ColorRun>& runs, std::size_t count, Color base, std::vector<Color>& out);

}  // namespace platform
