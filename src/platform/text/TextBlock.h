// @file A rich text with its layouts cached: re-tagging the same words only re-colours them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/RichText.h"
#include "platform/text/TextLayout.h"

namespace platform {

class TextBlock {
public:
    // Returns true when the tag-free text changed (the old layouts are then dropped).
    bool setText(std::string_view utf8);
    const std::string& source() const { return source_; }
    const RichText& rich() const { return rich_; }

    // The layout at these settings, coloured for the current tags and base colour.
    const TextLayout& layout(const FontMetrics& font, const LayoutParams& params, Color base);

    // How many layouts were computed so far (line breaking and measuring, not colouring).
    std::size_t layoutsBuilt() const { return built_; }

private:
    struct Entry {
        TextLayout layout;
        std::size_t colorGeneration;
        Color base;
    };
    // A label is asked at its own width and, now and then, at another (preferred heights).
    static constexpr std::size_t kCacheSize = 3;

    std::string source_;
    RichText rich_{U"", {ColorRun{}}};
    RichText parsed_;          // the previous value, kept for its storage
    std::u32string decoded_;
    std::vector<Entry> cache_;
    std::size_t colorGeneration_ = 0;
    std::size_t built_ = 0;
};

}  // namespace platform
