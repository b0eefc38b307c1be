// @file A vertical scroll view: its own rect is the clipped viewport, one child is the content.
//
// The content's top edge sits at the viewport's top minus the scroll offset. verticalValue() is
// the scrollbar value: 1 at the top, 0 at the bottom, and 1 whenever the content fits.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Event.h"

namespace platform {

class ScrollView : public Component {
public:
    void setContent(GameObject* content);
    GameObject* content() const;
    // Screen rect of the content (empty without one).
    Rect contentRect() const;
    void setContentHeight(float h);

    float verticalValue() const;
    void setVerticalValue(float v);
    // Offset of the content's top above the viewport's top, in the view's local units.
    float scrollOffset() const { return offset_; }
    float maxScrollOffset() const;

    // Raised with the new value whenever it changes (drag, wheel, code, or a resize of the content).
    Event<float> onValueChanged;

    float wheelSensitivity = 1;
    float scrollbarWidth = 8;
    Color scrollbarColor{1, 1, 1, 0.45f};

    void layout() override;
    void beginChildren(Canvas& canvas) override;
    bool clipsChildren() const override { return true; }
    void endChildren(Canvas& canvas) override;

    bool raycastTarget() const override { return true; }
    bool onPointerDown(Vec2) override { return true; }
    bool onDrag(Vec2 deltaWorld) override;
    // Positive deltas move the content down, towards its top (wheel turned away from the user).
    bool onScroll(float deltaWorld) override;

    const char* typeName() const override { return "ScrollView"; }
    void dump(nlohmann::json& out) const override;

private:
    void placeContent();
    void scrollBy(float localDelta);
    void notifyIfChanged();

    std::weak_ptr<GameObject> content_;
    bool contentSet_ = false;
    float offset_ = 0;
    float lastValue_ = 1;
};

}  // namespace platform
