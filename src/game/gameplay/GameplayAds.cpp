// Rewarded videos for hints: one ad kept loaded, shown on request, reloaded after each use.
#include <fmt/format.h>

#include "game/content/Database.h"
#include "game/effects/HintButtonAnimation.h"
#include "game/common/GameServices.h"
#include "game/gameplay/GameplayController.h"
#include "game/gameplay/ads/RewardedAds.h"
#include "platform/services/Log.h"

namespace game {

void GameplayController::InitRewardAd() {
    if (rewardBasedVideo) {
        rewardBasedVideo->Destroy();
        rewardBasedVideo.reset();
    }
    platform::log::info("Loading the rewarded ad.");
    ads::AdRequest request;
    platform::Ref<GameplayController> self(this);
    GameServices::current().ads().LoadRewardedAd(rewardID, request,
                                          [self](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::AdError> error) {
                                              if (auto* c = self.get()) c->OnRewardedAdLoaded(std::move(ad), error);
                                              else if (ad) ad->Destroy();
                                          });
}

void GameplayController::OnRewardedAdLoaded(std::shared_ptr<ads::RewardedAd> ad, const std::optional<ads::AdError>& error) {
    if (!ad || error) {
        platform::log::error("Rewarded ad failed to load an ad with error : " + (error ? error->text() : std::string()));
        return;
    }
    auto info = ad->GetResponseInfo();
    platform::log::info("Rewarded ad loaded with response : " + (info ? info->text() : std::string()));
    // Two loads in flight (a reward and a close both reload): the older ad is released, not lost.
    if (rewardBasedVideo && rewardBasedVideo != ad) rewardBasedVideo->Destroy();
    rewardBasedVideo = ad;
    RegisterRewardedAdsEvents(ad);
}

void GameplayController::RegisterRewardedAdsEvents(std::shared_ptr<ads::RewardedAd> ad) {
    if (!ad) return;
    platform::Ref<GameplayController> self(this);
    std::weak_ptr<ads::RewardedAd> weakAd = ad;
    // The paid notification is revenue, not a view: only the earned reward grants the hint.
    ad->OnAdPaid = [](const ads::AdValue& value) {
        platform::log::info(fmt::format("Rewarded ad paid {0} {1}.", value.Value, value.CurrencyCode));
    };
    ad->OnAdFullScreenContentClosed = [self, weakAd] {
        if (auto a = weakAd.lock()) a->Destroy();
        platform::log::info("Rewarded Ad full screen content closed.");
        if (auto* c = self.get()) c->InitRewardAd();
    };
    ad->OnAdFullScreenContentFailed = [self, weakAd](const std::optional<ads::AdError>& error) {
        if (auto a = weakAd.lock()) a->Destroy();
        platform::log::error("Rewarded ad failed to open full screen content with error : " +
                             (error ? error->text() : std::string()));
        if (auto* c = self.get()) c->InitRewardAd();
    };
}

void GameplayController::ShowRewarvedVid() {
    AskForHintClose();
    if (!rewardBasedVideo || !rewardBasedVideo->CanShowAd()) return;
    platform::Ref<GameplayController> self(this);
    std::weak_ptr<ads::RewardedAd> weakAd = rewardBasedVideo;
    rewardBasedVideo->Show([self, weakAd](const ads::Reward& reward) {
        platform::log::info(fmt::format("Rewarded ad rewarded the user. Type: {0}, amount: {1}.", reward.Type, reward.Amount));
        auto* c = self.get();
        if (!c) return;
        // One watched video grants one hint, however often the SDK repeats itself.
        auto a = weakAd.lock();
        if (a && !c->rewardedAd_.owner_before(a) && !a.owner_before(c->rewardedAd_)) return;
        c->rewardedAd_ = a;
        c->GiveRewardForAdVid();
    });
}

void GameplayController::GiveRewardForAdVid() {
    platform::log::info("Vid was shown for: " + std::to_string(CurrentHintID));
    if (int* stock = HintStock(CurrentHintID)) *stock += 1;
    if (Data) Data->SaveData();
    RefreshHintCounters();
    if (CurrentHintID >= 0 && static_cast<std::size_t>(CurrentHintID) < HintButtons.size()) {
        if (auto* h = HintButtons[static_cast<std::size_t>(CurrentHintID)].get()) {
            h->HINT_KNOB_COLOR = HINT_KNOB_COLOR;
            h->SetSpriteColor(platform::Color{1, 1, 1, 1});
        }
    }
    // Opened, not toggled: a video that outlasts its question ends over a next one whose buttons
    // are already open, and a toggle would shut them on the hint just earned.
    OpenHintButtons();
    InitRewardAd();
}

}  // namespace game
