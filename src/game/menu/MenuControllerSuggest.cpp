// The suggestion form, the review prompt and the credit links of MenuController.
#include <string>

#include "game/content/PreferencesManager.h"
#include "game/menu/MenuController.h"
#include "platform/core/Engine.h"
#include "platform/services/Application.h"
#include "platform/services/Http.h"
#include "platform/services/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

namespace game {

namespace {
void setPlaceholderColor(platform::InputField* field, platform::Color color) {
    if (!field) return;
    if (auto* placeholder = field->placeholder()) placeholder->color = color;
}
bool isEmpty(const platform::InputField* field) { return !field || field->text().empty(); }
}  // namespace

void MenuController::ShowSuggestResult(const char* titleKey, const char* textKey) {
    if (auto* l = SuggestResultTitle.get()) l->setLocalizationKey(titleKey);
    if (auto* l = SuggestResultText.get()) l->setLocalizationKey(textKey);
}

void MenuController::ResetSuggestionInputs() {
    if (auto* type = SuggestionType.get()) type->setValue(0);
    if (auto* title = SuggestionTitle.get()) title->setText("");
    if (auto* description = SuggestionDescription.get()) description->setText("");
    setPlaceholderColor(SuggestionTitle.get(), PLACEHOLDER_NORMAL_COLOR);
    setPlaceholderColor(SuggestionDescription.get(), PLACEHOLDER_NORMAL_COLOR);
}

void MenuController::ReleaseSuggestionControls() {
    if (auto* type = SuggestionType.get()) type->hide();
    if (auto* title = SuggestionTitle.get()) title->deactivate();
    if (auto* description = SuggestionDescription.get()) description->deactivate();
}

void MenuController::ClickSendSuggestionButton() {
    bool titleMissing = false;
    if (isEmpty(SuggestionTitle.get())) {
        setPlaceholderColor(SuggestionTitle.get(), PLACEHOLDER_ERROR_COLOR);
        titleMissing = true;
    }
    if (isEmpty(SuggestionDescription.get())) {
        setPlaceholderColor(SuggestionDescription.get(), PLACEHOLDER_ERROR_COLOR);
        return;
    }
    if (titleMissing) return;
    ShowSuggestResult("Suggest.SendingTitle", "Suggest.SendingText");
    startRoutine(SendSuggestCoroutine());
    typingSound();
    if (auto* inner = SuggestScreenInnerAnimations.get()) inner->setBool("IsSent", true);
}

platform::Routine MenuController::SendSuggestCoroutine() {
    auto* title = SuggestionTitle.get();
    auto* description = SuggestionDescription.get();
    auto* type = SuggestionType.get();
    platform::FormFields form{
        {"titleName", title ? title->text() : std::string()},
        {"titleDescription", description ? description->text() : std::string()},
        {"titleType", std::to_string(type ? type->value() : 0)},
    };
    auto request = platform::Engine::current().http().postForm(LINK_SUGGEST_TITLE, form);
    co_yield platform::waitFor(request);
    if (!request->error().empty()) {
        platform::log::error(request->error());
        // Saying "sent" here would lose the player's texts for nothing: say so, and give the form back
        // as it was, to send again.
        ShowSuggestResult("Suggest.FailedTitle", "Suggest.FailedText");
        co_yield platform::waitSeconds(2.0f);
        if (CURRENT_STATE == State::Suggest)
            if (auto* inner = SuggestScreenInnerAnimations.get()) inner->setBool("IsSent", false);
        co_return;
    }
    ShowSuggestResult("Suggest.ThanksTitle", "Suggest.ThanksText");
    co_yield platform::waitSeconds(2.0f);
    ToggleSuggest(false);
}

void MenuController::ClickMakeAReview() {
    typingSound();
    if (auto* prefs = PreferencesManager::Instance()) {
        prefs->IS_REWIEW_DONE = true;
        prefs->Save();
    }
    ToggleReview(false);
    platform::Application::openURL(LINK_GOOGLE_PLAY);
}

void MenuController::ClickAnimationBy() { platform::Application::openURL(LINK_ANIMATION_BY); }
void MenuController::ClickMusicBy() { platform::Application::openURL(LINK_MUSIC_BY); }
void MenuController::ClickDevelopedBy() { platform::Application::openURL(LINK_DEVELOPED_BY); }

}  // namespace game
