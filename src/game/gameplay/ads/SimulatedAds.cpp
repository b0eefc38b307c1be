#include "game/gameplay/ads/SimulatedAds.h"

#include <chrono>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/services/Log.h"
#include "platform/services/Timers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace game::ads {

namespace {
platform::Label* addLabel(platform::GameObject* parent, const char* name, std::string text, float size,
                          platform::Vec3 pos, platform::Vec2 box) {
    auto* obj = parent->addChild(name);
    obj->localPosition = pos;
    obj->size = box;
    auto* label = obj->addComponent<platform::Label>();
    label->fontSize = size;
    label->align = platform::Label::Align::Center;
    label->valign = platform::Label::VAlign::Middle;
    label->setText(std::move(text));
    return label;
}
}  // namespace

std::string AdError::text() const { return fmt::format("Code: {}, Message: {}", code, message); }

std::string ResponseInfo::text() const {
    return fmt::format("{{ \"Adapter\": \"{}\", \"ResponseId\": \"{}\" }}", adapter, responseId);
}

void SimulatedAdsSdk::postFromWorker(float delaySeconds, std::function<void()> fn) {
    auto ms = std::chrono::milliseconds(static_cast<long long>(std::max(0.0f, delaySeconds) * 1000.0f));
    platform::Engine::current().timers().schedule(ms, [q = queue_, fn = std::move(fn)]() mutable {
        q->post(std::move(fn));
    });
}

bool SimulatedAdsSdk::holdsInput() const {
    return inFront_.get() != nullptr || inFrontFrame_ == platform::Time::frameCount();
}

void SimulatedAdsSdk::videoInFront(platform::Ref<AdVideoOverlay> overlay) {
    inFront_ = std::move(overlay);
    inFrontFrame_ = platform::Time::frameCount();
}

void SimulatedAdsSdk::Initialize(std::function<void()> onInitialised) {
    postFromWorker(0, [cb = std::move(onInitialised)] {
        if (cb) cb();
    });
}

void SimulatedAdsSdk::LoadRewardedAd(const std::string& adUnitId, const AdRequest&, LoadCallback callback) {
    ++loads_;
    if (!callback) return;
    if (settings_.FailLoad) {
        postFromWorker(settings_.LoadDelay, [callback] {
            callback(nullptr, AdError{3, "No fill."});
        });
        return;
    }
    auto ad = std::make_shared<SimulatedRewardedAd>(weak_from_this(), adUnitId, ++serial_);
    postFromWorker(settings_.LoadDelay, [callback, ad] { callback(ad, std::nullopt); });
}

std::optional<ResponseInfo> SimulatedRewardedAd::GetResponseInfo() const {
    return ResponseInfo{"SimulatedAdapter", fmt::format("{}-{}", adUnitId_, serial_)};
}

void SimulatedRewardedAd::Destroy() {
    state_ = State::Destroyed;
    onEarned_ = nullptr;
    if (auto* o = overlay_.get()) platform::GameObject::destroy(&o->gameObject());
    overlay_.reset();
}

void SimulatedRewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    auto sdk = sdk_.lock();
    if (!sdk) return;
    auto self = shared_from_this();
    const bool ready = state_ == State::Loaded;
    if (!ready || sdk->settings().FailShow) {
        if (ready) state_ = State::Used;
        AdError err = ready ? AdError{1, "The video could not be played."}
                            : AdError{2, "The ad has already been shown or was not loaded."};
        sdk->postFromWorker(0, [self, err] {
            if (auto fn = self->OnAdFullScreenContentFailed) fn(err);
        });
        return;
    }
    state_ = State::Showing;
    onEarned_ = std::move(onUserEarnedReward);
    if (!platform::Engine::exists() || !platform::Engine::current().scenes().activeScene()) {
        videoEnded(true);
        return;
    }

    auto* root = platform::GameObject::create("AdVideoOverlay");
    root->size = {platform::Camera::kLogicalWidth, platform::Camera::kLogicalHeight};
    auto* shade = root->addComponent<platform::Image>();
    shade->color = platform::Color::hex(0x05060AF2);
    auto* overlay = root->addComponent<AdVideoOverlay>();
    overlay->remaining = sdk->settings().VideoSeconds;
    overlay->ad = self;
    overlay->sdk = sdk;
    addLabel(root, "Caption", "Rewarded video", 56, {0, -300, 0}, {900, 100});
    overlay->countdown = addLabel(root, "Countdown", "", 160, {0, 0, 0}, {600, 240});

    auto* close = root->addChild("Close");
    close->localPosition = {380, -820, 0};
    close->size = {220, 110};
    auto* closeImage = close->addComponent<platform::Image>();
    closeImage->color = platform::Color::hex(0x3A3F4BFF);
    closeImage->cornerRadius = 24;
    close->addComponent<platform::Button>()->addClickHandler([ref = platform::Ref<AdVideoOverlay>(overlay)] {
        if (auto* o = ref.get()) o->close();
    });
    addLabel(close, "Label", "Close", 44, {0, 0, 0}, {220, 110});
    root->setAsLastSibling();
    overlay_ = overlay;
    sdk->videoInFront(platform::Ref<AdVideoOverlay>(overlay));
}

void SimulatedRewardedAd::videoEnded(bool watchedToTheEnd) {
    if (state_ != State::Showing) return;
    state_ = State::Used;
    auto sdk = sdk_.lock();
    if (!sdk) return;
    auto self = shared_from_this();
    auto earned = std::exchange(onEarned_, nullptr);
    // One worker hand-over for the whole sequence keeps the SDK's order: reward, paid, closed.
    sdk->postFromWorker(0, [self, earned, watchedToTheEnd] {
        if (watchedToTheEnd) {
            if (earned) earned(Reward{"Hint", 1.0});
            if (auto fn = self->OnAdPaid) fn(AdValue{10000, "USD"});
        }
        if (auto fn = self->OnAdFullScreenContentClosed) fn();
    });
}

void AdVideoOverlay::update() {
    if (finished_) return;
    if (auto s = sdk.lock()) s->videoInFront(platform::Ref<AdVideoOverlay>(this));
    if (platform::Input::getKeyUp(platform::Key::Escape)) return close();
    remaining -= platform::Time::deltaTime();
    if (auto* l = countdown.get()) l->setText(fmt::format("{}", static_cast<int>(std::ceil(std::max(0.0f, remaining)))));
    if (remaining <= 0) {
        finished_ = true;
        if (auto a = ad.lock()) a->videoEnded(true);
        platform::GameObject::destroy(&gameObject());
    }
}

void AdVideoOverlay::close() {
    if (finished_) return;
    finished_ = true;
    if (auto a = ad.lock()) a->videoEnded(false);
    platform::GameObject::destroy(&gameObject());
}

}  // namespace game::ads
