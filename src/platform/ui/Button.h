// @file A tappable button: click handlers, an interactable state and colour tints of its image.
#pragma once

#include <functional>
#include <optional>

#include "platform/core/Component.h"
#include "platform/ui/Event.h"

namespace platform {

class Image;

class Button : public Component {
public:
    bool interactable = true;
    void setInteractable(bool on) { interactable = on; }

    // Multiplied into the target image's colour while drawing; the image keeps its own colour.
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.45f, 0.45f, 0.45f, 0.5f};

    Event<> onClick;
    void addClickHandler(std::function<void()> handler) { onClick.add(std::move(handler)); }

    // Runs the click handlers when interactable (code path; taps arrive via onPointerClick).
    void click();

    // The image that is tinted; defaults to the Image on the same object.
    void setTargetGraphic(Image* image);
    Image* targetGraphic() const;

    bool isPressed() const { return pressed_; }
    Color currentTint() const;

    void layout() override;
    void endChildren(Canvas&) override;
    void onDestroy() override;

    bool raycastTarget() const override { return true; }
    // A disabled button still takes the pointer so that the tap never reaches what lies below.
    bool onPointerDown(Vec2) override;
    bool onPointerUp(Vec2) override;
    bool onPointerClick(Vec2) override;

    const char* typeName() const override { return "Button"; }
    void dump(nlohmann::json& out) const override;

private:
    Ref<Image> target_;
    bool targetSet_ = false;
    bool pressed_ = false;
    // While a frame is drawn the image carries base * tint; base is restored after the children.
    std::optional<Color> savedColor_;
    Color appliedColor_{};
    void restoreTint();
};

}  // namespace platform
