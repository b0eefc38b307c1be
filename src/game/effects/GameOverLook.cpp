#include "game/effects/GameOverLook.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/content/Database.h"
#include "game/gameplay/GameplayController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Localization.h"
#include "platform/services/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace game {

namespace {
platform::SettingsStore* store() { return platform::Engine::exists() ? &platform::Engine::current().settings() : nullptr; }
}  // namespace

void GameOverLook::start() {
    auto* g = Controller.get();
    if (!g || !g->Data) return;
    if (auto* s = store()) longest_ = std::max(0, s->getInt(LongestStreakKey(g->Data->DataName), 0));
    longest_ = std::max(longest_, g->Data->StreakCount);
}

void GameOverLook::update() {
    auto* g = Controller.get();
    if (!g || !g->Data) return;
    if (g->Data->StreakCount > longest_) {
        longest_ = g->Data->StreakCount;
        if (auto* s = store()) {
            s->setInt(LongestStreakKey(g->Data->DataName), longest_);
            s->commit();
        }
    }
    if (g->IS_GAME_OVER && !filled_) fillResults();
}

void GameOverLook::fillResults() {
    filled_ = true;
    const Database& d = *Controller.get()->Data;
    int firstTry = 0;
    for (int id : d.GuessedRight)
        if (id >= 0 && static_cast<std::size_t>(id) < d.Titles.size() && d.Titles[static_cast<std::size_t>(id)].TRIES == 1)
            ++firstTry;
    const int guessed = static_cast<int>(d.GuessedRight.size());
    const int share = guessed > 0 ? static_cast<int>(std::lround(100.0 * firstTry / guessed)) : 0;
    auto& text = platform::Localization::current();
    if (auto* l = Guessed.get())
        l->setText(platform::formatLocalized(text.get("Results.Guessed"),
                                             {std::to_string(guessed), std::to_string(d.Titles.size())}));
    if (auto* l = FirstTry.get()) l->setText(platform::formatLocalized(text.get("Results.FirstTry"), {std::to_string(share)}));
    if (auto* l = Streak.get()) l->setText(platform::formatLocalized(text.get("Results.Streak"), {std::to_string(longest_)}));
}

void GameOverLook::layout() {
    auto* g = Controller.get();
    if (!g || !g->IS_GAME_OVER) return;
    // Written after the buttons' own looks, every frame of the end: rows of text, no buttons.
    constexpr platform::Color clear{1, 1, 1, 0};
    for (std::size_t i = 0; i < TextRows.size(); ++i) {
        auto* b = TextRows[i].get();
        if (!b) continue;
        b->normalColor = b->pressedColor = b->disabledColor = clear;
        if (auto* img = b->getComponent<platform::Image>()) {
            img->color = clear;
            img->outlineWidth = 0;
        }
        if (auto* o = b->gameObject().find("Label"); o && i < TextRowColors.size())
            if (auto* l = o->getComponent<platform::Label>()) l->color = TextRowColors[i];
    }
}

void GameOverLook::dump(nlohmann::json& out) const {
    out["longestStreak"] = longest_;
    out["filled"] = filled_;
}

}  // namespace game
