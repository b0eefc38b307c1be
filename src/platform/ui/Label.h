// @file A rich-text label: colour tags, hidden characters that keep their place, whole-label opacity.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/text/TextBlock.h"

namespace platform {

class Font;

class Label : public platform::Component {
public:
    void setText(std::string utf8);
    const std::string& text() const { return block_.source(); }

    float fontSize = 40;
    bool bold = false;
    Color color{1, 1, 1, 1};   // base colour of untagged text
    float opacity = 1;         // whole-label opacity (0..1), multiplies every glyph's alpha
    enum class Align { Left, Center, Right } align = Align::Left;
    enum class VAlign { Top, Middle, Bottom } valign = VAlign::Top;
    bool wrap = true;
    float lineSpacing = 1;

    // Height of the laid-out text at that width (at the label's own size, unscaled).
    float preferredHeight(float width) const;
    float preferredHeight() const;
    // The box the laid-out lines take, in world units, as render() places them.
    Rect textBounds() const;

    // The text follows the key in the current language, on every language change.
    void setLocalizationKey(std::string key);
    const std::string& localizationKey() const { return key_; }

    const char* typeName() const override { return "Label"; }
    void dump(nlohmann::json& out) const override;
    void start() override;
    void onDestroy() override;
    void render(Canvas& canvas) override;

    // Draws into a rectangle (render() passes the object's); scale multiplies the font size.
    void renderInto(Canvas& canvas, const Rect& rect, float scale = 1);
    // Layouts computed so far; colour-only changes do not add to it.
    std::size_t layoutsBuilt() const { return block_.layoutsBuilt(); }

private:
    LayoutParams params(float width) const;
    void refreshLocalized();
    void subscribe();

    mutable TextBlock block_;
    std::string key_;
    int subscription_ = 0;
};

}  // namespace platform
