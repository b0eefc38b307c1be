// @file A hint button with none left looks empty: its icon veiled in the background's colour and
// a small play badge where the stock was, since a tap offers a video for one more.
#pragma once

#include <memory>

#include "platform/core/Component.h"

namespace platform {
class GameObject;
class Label;
}  // namespace platform

namespace game {

class EmptyHintLook : public platform::Component {
public:
    platform::Ref<platform::Label> Count;   // the badge's stock label
    std::weak_ptr<platform::GameObject> Veil;   // the icon's own shape, dimmed
    std::weak_ptr<platform::GameObject> Video;  // the play badge

    bool IsEmpty() const;
    void update() override;
    const char* typeName() const override { return "EmptyHintLook"; }
    void dump(nlohmann::json& out) const override;
};

}  // namespace game
