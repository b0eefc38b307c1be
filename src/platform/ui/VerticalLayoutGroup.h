// @file Stacks the active children of its object from top to bottom.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class VerticalLayoutGroup : public Component {
public:
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    enum class Alignment { Left, Center, Right };

    float spacing = 0;
    Padding padding;
    Alignment childAlignment = Alignment::Center;
    // Children take the inner width of the group.
    bool controlChildWidth = false;
    // The group's own height follows its content (top edge stays where it is).
    bool fitHeight = false;

    // Children's extents use their size, not their scale: a popping child doesn't shove its siblings.
    void layout() override;
    // Height that the active children need, padding included.
    float preferredHeight() const;

    const char* typeName() const override { return "VerticalLayoutGroup"; }
};

}  // namespace platform
