#include "platform/ui/Image.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"

namespace platform {

void Image::renderInto(Canvas& canvas, const Rect& rect, float scale) const {
    if (sprite) {
        // A sprite that failed to load draws nothing rather than a stand-in block.
        if (sprite->valid()) canvas.drawSprite(*sprite, rect, color);
    } else {
        canvas.fillRect(rect, color, cornerRadius * scale);
    }
    if (outlineWidth > 0 && outline.a > 0) canvas.strokeRect(rect, outline, outlineWidth * scale, cornerRadius * scale);
}

void Image::render(Canvas& canvas) {
    const Vec3 s = gameObject().worldScale();
    // Scaled away on either axis (a closed panel): nothing, not a hairline.
    const Rect r = gameObject().worldRect();
    if (std::abs(r.w) < 0.5f || std::abs(r.h) < 0.5f) return;
    renderInto(canvas, gameObject().worldRect(), std::min(std::abs(s.x), std::abs(s.y)));
}

void Image::dump(nlohmann::json& out) const {
    out["color"] = {color.r, color.g, color.b, color.a};
    out["sprite"] = sprite != nullptr;
}

}  // namespace platform
