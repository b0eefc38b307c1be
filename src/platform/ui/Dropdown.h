// @file A dropdown: a caption showing the chosen option, and an option list while it is open.
//
// The list is a new object "Dropdown List" made on opening and destroyed on closing. It is made a
// root of the dropdown's scene, drawn after everything else, so that no later sibling covers it
// or catches taps meant for it; it spans the screen and closes on a tap outside the options.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Event.h"

namespace platform {

class Label;

class Dropdown : public Component {
public:
    std::vector<std::string> options;

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when the index changes.
    void setValue(int index);
    void setValueWithoutNotify(int index);
    void clearOptions();
    void addOptions(const std::vector<std::string>& more);
    // Call after changing `options` directly.
    void refreshShownValue();

    Event<int> onValueChanged;
    // Runs on the freshly made list object, before its first frame (game components attach here).
    std::function<void(GameObject& list)> onListCreated;

    bool interactable = true;
    float itemHeight = 0;  // 0: the dropdown's own height
    Color listColor{1, 1, 1, 1};
    Color itemColor{1, 1, 1, 1};
    Color selectedItemColor{0.85f, 0.88f, 0.95f, 1};
    Color itemTextColor{0, 0, 0, 1};
    float cornerRadius = 12;

    // The caption; a child "Label" is made on first use unless set beforehand.
    Label* captionText();
    void setCaptionText(Label* label);

    void show();
    void hide();
    bool isExpanded() const;
    GameObject* listObject() const;

    void start() override;
    void onDestroy() override;

    bool raycastTarget() const override { return true; }
    bool onPointerDown(Vec2) override { return true; }
    bool onPointerUp(Vec2) override { return true; }
    bool onPointerClick(Vec2) override;

    const char* typeName() const override { return "Dropdown"; }
    void dump(nlohmann::json& out) const override;

    // Picked from the open list.
    void selectFromList(int index);

private:
    int clamped(int index) const;

    int value_ = 0;
    Ref<Label> caption_;
    bool captionSet_ = false;
    std::weak_ptr<GameObject> list_;
};

}  // namespace platform
