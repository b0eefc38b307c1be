#include "platform/ui/VerticalLayoutGroup.h"

namespace platform {

namespace {
bool takesPart(const GameObject& child) { return child.activeSelf() && !child.isDestroyed(); }
}  // namespace

float VerticalLayoutGroup::preferredHeight() const {
    float h = padding.top + padding.bottom;
    int n = 0;
    for (auto& ch : gameObject().children()) {
        if (!takesPart(*ch)) continue;
        h += ch->size.y;
        ++n;
    }
    if (n > 1) h += spacing * static_cast<float>(n - 1);
    return h;
}

void VerticalLayoutGroup::layout() {
    GameObject& self = gameObject();
    if (fitHeight) {
        float top = self.localPosition.y - self.size.y * 0.5f * self.localScale.y;
        self.size.y = preferredHeight();
        self.localPosition.y = top + self.size.y * 0.5f * self.localScale.y;
    }
    const float innerLeft = -self.size.x * 0.5f + padding.left;
    const float innerRight = self.size.x * 0.5f - padding.right;
    const float innerWidth = std::max(0.0f, innerRight - innerLeft);
    float y = -self.size.y * 0.5f + padding.top;
    for (auto& ch : self.children()) {
        if (!takesPart(*ch)) continue;
        if (controlChildWidth) ch->size.x = innerWidth;
        float x = 0;
        switch (childAlignment) {
            case Alignment::Left: x = innerLeft + ch->size.x * 0.5f; break;
            case Alignment::Center: x = (innerLeft + innerRight) * 0.5f; break;
            case Alignment::Right: x = innerRight - ch->size.x * 0.5f; break;
        }
        ch->localPosition.x = x;
        ch->localPosition.y = y + ch->size.y * 0.5f;
        y += ch->size.y + spacing;
    }
}

}  // namespace platform
