// @file The game's one palette (docs/art.md), read by every scene builder and the video overlay.
#pragma once

#include <cmath>

#include "platform/core/Math.h"

namespace game::palette {

using platform::Color;

constexpr Color kBackground = Color::hex(0x1B1530FF);
constexpr Color kCard = Color::hex(0x2D2550FF);
constexpr Color kCardEdge = Color::hex(0x4A3F86FF);
constexpr Color kRow = Color::hex(0x3B3170FF);
constexpr Color kText = Color::hex(0xF4ECFFFF);
constexpr Color kMuted = Color::hex(0xBBB0D8FF);
// Outlines, pupils, and the labels on the bright fills below.
constexpr Color kInk = Color::hex(0x1B1530FF);
constexpr Color kAccent = Color::hex(0xFF8000FF);
constexpr Color kAccentLight = Color::hex(0xFFA040FF);
constexpr Color kAccentDark = Color::hex(0xD96A00FF);
constexpr Color kCyan = Color::hex(0x7FDBFFFF);
constexpr Color kCyanDark = Color::hex(0x3FA9D6FF);
constexpr Color kPink = Color::hex(0xFF6F91FF);
constexpr Color kGreen = Color::hex(0xB8E986FF);
constexpr Color kYellow = Color::hex(0xFFD166FF);
// A wrong answer's red: as dark as the rows, so its light label reads.
constexpr Color kWrong = Color::hex(0x8E1F3EFF);
// A hint with none left.
constexpr Color kEmpty = Color::hex(0x6B6488FF);
// Form fields and what is typed into them.
constexpr Color kField = Color::hex(0xF4ECFFFF);
constexpr Color kFieldText = Color::hex(0x15171FFF);
// Toasts, one style in every scene.
constexpr Color kToast = Color::hex(0x3B3170F2);
constexpr Color kShadow{0, 0, 0, 0.62f};

// Relative luminance of a colour's sRGB channels.
inline float luminance(Color c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

inline float contrast(Color a, Color b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::fmax(la, lb) + 0.05f) / (std::fmin(la, lb) + 0.05f);
}

// The label colour for a fill: light text on the dark panels, ink on the bright accents.
inline Color textOn(Color fill) { return contrast(kText, fill) >= contrast(kInk, fill) ? kText : kInk; }

}  // namespace game::palette
