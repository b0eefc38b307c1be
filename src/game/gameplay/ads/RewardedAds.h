// @file The rewarded-video ads SDK as the game sees it: initialise, load an ad for an ad unit,
// ask whether it can be shown, show it with an earned-reward handler, paid / closed / failed
// notifications, destroy. Handlers run on the main thread: the SDK queues what its workers
// report and delivers it when dispatch() is called, once per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace game::ads {

struct AdError {
    int code = 0;
    std::string message;
    std::string text() const;
};

struct AdValue {
    std::int64_t Value = 0;     // micros of the currency
    std::string CurrencyCode;
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

struct ResponseInfo {
    std::string adapter;
    std::string responseId;
    std::string text() const;
};

struct AdRequest {};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;

    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const std::optional<AdError>&)> OnAdFullScreenContentFailed;

    // True only for a loaded ad that has not been shown or destroyed.
    virtual bool CanShowAd() const = 0;
    virtual void Show(std::function<void(const Reward&)> onUserEarnedReward) = 0;
    // Harmless when repeated.
    virtual void Destroy() = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;
};

using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    virtual void Initialize(std::function<void()> onInitialised) = 0;
    virtual void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request, LoadCallback callback) = 0;
    // Main thread: runs the notifications queued since the last call.
    virtual void dispatch() = 0;
    // True while the SDK's full-screen content is in front, and in the frame in which a key closed
    // it: as on a phone, the keys of those frames are the video's, not the game's.
    virtual bool holdsInput() const { return false; }
    // The SDK of a run is GameServices::ads().
};

}  // namespace game::ads
