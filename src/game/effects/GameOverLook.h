// @file The end of the game as a results screen: the three fixed rows of the answer stack read
// as text, the game-over card shows the player's results, and the longest streak is kept for it.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

namespace game {

class GameplayController;

class GameOverLook : public platform::Component {
public:
    platform::Ref<GameplayController> Controller;
    std::vector<platform::Ref<platform::Button>> TextRows;  // answer buttons 0 to 2
    std::vector<platform::Color> TextRowColors;
    platform::Ref<platform::Label> Guessed, FirstTry, Streak;

    // The store key of the longest streak, beside the progress of that catalogue.
    static std::string LongestStreakKey(const std::string& dataName) { return dataName + "LongestStreak"; }
    int LongestStreak() const { return longest_; }

    void start() override;
    void update() override;
    void layout() override;
    const char* typeName() const override { return "GameOverLook"; }
    void dump(nlohmann::json& out) const override;

private:
    void fillResults();
    int longest_ = 0;
    bool filled_ = false;
};

}  // namespace game
