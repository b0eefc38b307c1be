#include "platform/text/TextBlock.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace platform {

bool TextBlock::setText(std::string_view utf8) {
    if (utf8 == source_) return false;
    source_.assign(utf8);
    decodeUtf8(utf8, decoded_);
    parseRichText(decoded_, parsed_);
    const bool shapeChanged = parsed_.text != rich_.text;
    std::swap(rich_, parsed_);
    ++colorGeneration_;
    if (shapeChanged) cache_.clear();
    return shapeChanged;
}

const TextLayout& TextBlock::layout(const FontMetrics& font, const LayoutParams& params, Color base) {
    // Every entry holds the current text (the cache is emptied when it changes).
    std::size_t hit = cache_.size();
    for (std::size_t i = 0; i < cache_.size(); ++i)
        if (cache_[i].layout.font() == &font && cache_[i].layout.params() == params) { hit = i; break; }

    if (hit == cache_.size()) {
        ++built_;
        if (cache_.size() >= kCacheSize) cache_.pop_back();
        cache_.insert(cache_.begin(), Entry{TextLayout(rich_.text, font, params), colorGeneration_ - 1, base});
        hit = 0;
    } else if (hit != 0) {
        std::rotate(cache_.begin(), cache_.begin() + static_cast<std::ptrdiff_t>(hit),
                    cache_.begin() + static_cast<std::ptrdiff_t>(hit) + 1);
        hit = 0;
    }
    Entry& e = cache_.front();
    if (e.colorGeneration != colorGeneration_ || !(e.base == base)) {
        e.layout.recolor(rich_.runs, base);
        e.colorGeneration = colorGeneration_;
        e.base = base;
    }
    return e.layout;
}

}  // namespace platform
