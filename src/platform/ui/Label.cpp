#include "platform/ui/Label.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Canvas.h"
#include "platform/services/Localization.h"
#include "platform/text/Font.h"

namespace platform {

void Label::setText(std::string utf8) { block_.setText(utf8); }

LayoutParams Label::params(float width) const {
    LayoutParams p;
    p.width = width;
    p.wrap = wrap;
    p.align = align == Align::Center ? TextAlign::Center : align == Align::Right ? TextAlign::Right : TextAlign::Left;
    p.lineSpacing = lineSpacing;
    return p;
}

float Label::preferredHeight(float width) const {
    if (block_.rich().text.empty()) return 0;
    const Font* font = Font::get(bold, fontSize);
    if (!font) return 0;
    return block_.layout(*font, params(width), color).height();
}

float Label::preferredHeight() const { return preferredHeight(gameObject().size.x); }

void Label::renderInto(Canvas& canvas, const Rect& rect, float scale) {
    if (opacity <= 0 || block_.rich().text.empty()) return;
    const float size = fontSize * scale;
    const Font* font = Font::get(bold, static_cast<float>(Font::rasterSize(fontSize, size)));
    if (!font) return;  // reported once by the font loader
    // Scaled from the raster size to the size shown; not at all when they are one pixel size.
    const float k = font->pixelSize() == std::lround(size) ? 1.0f : size / static_cast<float>(font->pixelSize());
    const TextLayout& layout = block_.layout(*font, params(rect.w / k), color);
    const float h = layout.height() * k;
    float y = rect.y;
    if (valign == VAlign::Middle) y += (rect.h - h) * 0.5f;
    else if (valign == VAlign::Bottom) y += rect.h - h;
    canvas.drawText(layout, {rect.x, y}, std::min(opacity, 1.0f), k);
}

void Label::render(Canvas& canvas) {
    // A label scaled to nothing on either axis (a closed panel) draws nothing: laid out in a
    // zero-wide box it would stack its letters into a column.
    const Vec3 ws = gameObject().worldScale();
    const float scale = std::abs(ws.y);
    if (scale < 1e-3f || std::abs(ws.x) < 1e-3f) return;
    renderInto(canvas, gameObject().worldRect(), scale);
}

Rect Label::textBounds() const {
    const Rect r = gameObject().worldRect();
    const float scale = std::abs(gameObject().worldScale().y);
    const Font* font = scale > 1e-3f && !block_.rich().text.empty() ? Font::get(bold, fontSize) : nullptr;
    if (!font) return {r.x + r.w / 2, r.y + r.h / 2, 0, 0};
    const TextLayout& layout = block_.layout(*font, params(r.w / scale), color);
    const float w = layout.width() * scale, h = layout.height() * scale;
    float x = r.x, y = r.y;
    if (align == Align::Center) x += (r.w - w) * 0.5f;
    else if (align == Align::Right) x += r.w - w;
    if (valign == VAlign::Middle) y += (r.h - h) * 0.5f;
    else if (valign == VAlign::Bottom) y += r.h - h;
    return {x, y, w, h};
}

void Label::dump(nlohmann::json& out) const {
    out["text"] = text();
    out["opacity"] = opacity;
    out["fontSize"] = fontSize;
    out["color"] = {color.r, color.g, color.b, color.a};
}

void Label::setLocalizationKey(std::string key) {
    key_ = std::move(key);
    if (key_.empty()) return;
    subscribe();
    refreshLocalized();
}

void Label::start() {
    if (key_.empty()) return;
    subscribe();
    refreshLocalized();
}

void Label::subscribe() {
    // Outside a run there are no texts to follow: the label keeps what it shows.
    if (subscription_ != 0 || !Engine::exists()) return;
    // A weak handle: a language change must not reach a label that is already gone.
    std::weak_ptr<Component> self = weak_from_this();
    subscription_ = Localization::current().subscribe([self] {
        if (auto c = self.lock(); c && !c->isDestroyed()) static_cast<Label*>(c.get())->refreshLocalized();
    });
}

void Label::refreshLocalized() {
    if (!key_.empty() && Engine::exists()) setText(Localization::current().get(key_));
}

void Label::onDestroy() {
    if (subscription_ != 0 && Engine::exists()) Localization::current().unsubscribe(subscription_);
    subscription_ = 0;
}

}  // namespace platform
