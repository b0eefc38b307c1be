#include "game/effects/EdgeFade.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Canvas.h"
#include "platform/ui/ScrollView.h"

namespace game {

float EdgeFade::Strength() const {
    auto* s = Scroll.get();
    const float band = gameObject().size.y;
    if (!s || band <= 0) return 0;
    const float beyond = AtTop ? s->scrollOffset() : s->maxScrollOffset() - s->scrollOffset();
    return std::clamp(beyond / band, 0.0f, 1.0f);
}

void EdgeFade::render(platform::Canvas& canvas) {
    const float strength = Strength();
    if (strength <= 0 || Steps <= 0) return;
    const platform::Rect r = gameObject().worldRect();
    const float step = r.h / static_cast<float>(Steps);
    for (int i = 0; i < Steps; ++i) {
        // Strip i counts from the edge; the smooth step keeps the clear end soft.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(Steps);
        const float alpha = Color.a * strength * (1 - platform::smoothStep5(t));
        const float y = AtTop ? r.y + step * static_cast<float>(i) : r.y + r.h - step * static_cast<float>(i + 1);
        canvas.fillRect({r.x, y, r.w, step + 0.5f}, {Color.r, Color.g, Color.b, alpha});
    }
}

void EdgeFade::dump(nlohmann::json& out) const { out["strength"] = Strength(); }

}  // namespace game
