// The requests' bookkeeping that both HTTP backends share, over a backend that moves no bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/HttpClientBase.h"

namespace {

// A backend that moves no bytes: it records what the shared bookkeeping asks of it, and its
// results are handed in by the test.
class RecordingClient final : public platform::HttpClientBase {
public:
    struct Started {
        RequestId id;
        std::string url;
        bool post;
        std::string body;
    };
    std::vector<Started> started;
    std::vector<RequestId> stopped;
    std::string refuseWith;
    std::vector<Result> results;

    void poll() override {
        for (auto& r : std::exchange(results, {})) complete(r);
    }
    void answer(RequestId id, long status, std::string text) { results.push_back({id, status, std::move(text), ""}); }

private:
    std::string startTransfer(RequestId id, const std::string& url, bool post, std::string body) override {
        if (!refuseWith.empty()) return refuseWith;
        started.push_back({id, url, post, std::move(body)});
        return {};
    }
    void stopTransfers(const std::vector<RequestId>& ids) override { stopped.insert(stopped.end(), ids.begin(), ids.end()); }
};

}  // namespace

// What both backends share: the backend sees only addresses that pass, a refused start ends the
// request at once, and cancelling hands the backend exactly the transfers to drop.
TEST(HttpClientBookkeeping, BackendsStartAndStopOnlyWhatTheRequestsNeed) {
    RecordingClient client;
    auto bad = client.get("ftp://x/");
    EXPECT_TRUE(bad->isDone());
    EXPECT_EQ(bad->error(), "Cannot use the address \"ftp://x/\": only http and https addresses are allowed");

    client.refuseWith = "HTTP client unavailable";
    auto refused = client.postForm("http://x/refused", {{"a", "b"}});
    EXPECT_TRUE(refused->isDone());
    EXPECT_EQ(refused->error(), "HTTP client unavailable");
    EXPECT_EQ(client.inFlight(), 0u);
    EXPECT_TRUE(client.started.empty()) << "the bad address never reached the backend";
    client.refuseWith.clear();

    client.setCurrentScene(1);
    auto menu = client.get("http://x/menu");
    client.setCurrentScene(2);
    auto game = client.postForm("http://x/game", {{"id", "7"}});
    ASSERT_EQ(client.started.size(), 2u);
    EXPECT_EQ(client.started[1].body, "id=7");
    EXPECT_TRUE(client.started[1].post);
    EXPECT_EQ(game->ownerScene(), 2);
    EXPECT_EQ(client.inFlight(), 2u);

    client.cancelScene(1);
    EXPECT_EQ(client.stopped, std::vector<std::uint64_t>{client.started[0].id});
    EXPECT_EQ(menu->error(), "cancelled");
    client.cancelScene(1);
    EXPECT_EQ(client.stopped.size(), 1u) << "nothing left to stop";

    client.answer(client.started[0].id, 200, "late");
    client.answer(client.started[1].id, 200, "ok");
    EXPECT_FALSE(game->isDone()) << "completes only in poll";
    client.poll();
    EXPECT_EQ(menu->text(), "") << "a late answer does not overwrite the cancellation";
    EXPECT_EQ(game->text(), "ok");
    EXPECT_EQ(game->status(), 200);
    EXPECT_EQ(client.inFlight(), 0u);
}
