#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/render/Canvas.h"

namespace platform {

void ScrollView::setContent(GameObject* content) {
    contentSet_ = content != nullptr;
    if (content) content_ = content->weak_from_this();
    else content_.reset();
    placeContent();
    notifyIfChanged();
}

GameObject* ScrollView::content() const {
    if (contentSet_) {
        auto c = content_.lock();
        return (c && !c->isDestroyed()) ? c.get() : nullptr;
    }
    // Without explicit wiring the first child is the content.
    for (auto& ch : gameObject().children())
        if (!ch->isDestroyed()) return ch.get();
    return nullptr;
}

Rect ScrollView::contentRect() const {
    GameObject* c = content();
    return c ? c->worldRect() : Rect{};
}

void ScrollView::setContentHeight(float h) {
    if (GameObject* c = content()) {
        c->size.y = std::max(0.0f, h);
        placeContent();
        notifyIfChanged();
    }
}

float ScrollView::maxScrollOffset() const {
    GameObject* c = content();
    if (!c) return 0;
    return std::max(0.0f, c->size.y * c->localScale.y - gameObject().size.y);
}

float ScrollView::verticalValue() const {
    float maxOff = maxScrollOffset();
    if (maxOff <= 0) return 1;
    return std::clamp(1.0f - offset_ / maxOff, 0.0f, 1.0f);
}

void ScrollView::setVerticalValue(float v) {
    if (!std::isfinite(v)) return;
    offset_ = (1.0f - std::clamp(v, 0.0f, 1.0f)) * maxScrollOffset();
    placeContent();
    notifyIfChanged();
}

void ScrollView::placeContent() {
    GameObject* c = content();
    if (!c) return;
    offset_ = std::clamp(offset_, 0.0f, maxScrollOffset());
    float h = c->size.y * c->localScale.y;
    c->localPosition.y = -gameObject().size.y * 0.5f - offset_ + h * 0.5f;
}

void ScrollView::scrollBy(float localDelta) {
    offset_ -= localDelta;
    placeContent();
    notifyIfChanged();
}

void ScrollView::notifyIfChanged() {
    float v = verticalValue();
    if (v == lastValue_) return;
    lastValue_ = v;
    onValueChanged.invoke(v);
}

void ScrollView::layout() {
    placeContent();
    notifyIfChanged();
}

bool ScrollView::onDrag(Vec2 deltaWorld) {
    float s = gameObject().worldScale().y;
    if (s <= 0) return true;
    scrollBy(deltaWorld.y / s);
    return true;
}

bool ScrollView::onScroll(float deltaWorld) {
    float s = gameObject().worldScale().y;
    if (s <= 0) return true;
    scrollBy(deltaWorld * wheelSensitivity / s);
    return true;
}

void ScrollView::beginChildren(Canvas& canvas) { canvas.pushClip(gameObject().worldRect()); }

void ScrollView::endChildren(Canvas& canvas) {
    canvas.popClip();
    GameObject* c = content();
    if (!c) return;
    float maxOff = maxScrollOffset();
    if (maxOff <= 0) return;
    // The thumb's share of the track is the visible share of the content.
    Rect view = gameObject().worldRect();
    float contentH = c->size.y * c->localScale.y;
    float thumbH = std::max(view.h * (gameObject().size.y / contentH), scrollbarWidth * 3);
    float travel = view.h - thumbH;
    float y = view.y + travel * (1.0f - verticalValue());
    canvas.fillRect({view.x + view.w - scrollbarWidth - 2, y, scrollbarWidth, thumbH}, scrollbarColor,
                    scrollbarWidth * 0.5f);
}

void ScrollView::dump(nlohmann::json& out) const { out["value"] = verticalValue(); }

}  // namespace platform
