// The wire formats as the game's own HTTP client speaks them, against the game's real catalogue.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "../Support.h"
#include "platform/services/Http.h"
#include "stats/Catalogue.h"

namespace stats {
namespace {

using namespace std::chrono_literals;

class GameClient : public test::BackendTest {
protected:
    // The frame loop in miniature: poll until done, within a bound.
    static void await(platform::HttpClient& http, const std::shared_ptr<platform::HttpRequest>& r) {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (!r->isDone() && std::chrono::steady_clock::now() < end) {
            http.poll();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(r->isDone()) << r->url();
    }
};

TEST_P(GameClient, ReportsSuggestionsAndTheDownloadRoundTrip) {
    Catalogue catalogue = Catalogue::load(std::string(TQ_SOURCE_DIR) + "/assets/content/titles.json");
    ASSERT_GT(catalogue.size(), 2);
    auto store = handle_->open();
    ServiceOptions options;
    options.titleCount = catalogue.size();
    test::RunningService svc(*store, options);
    const std::string base = "http://127.0.0.1:" + std::to_string(svc.port());
    auto http = platform::makeCurlHttpClient();

    // As SendAnswer posts it: id 2 guessed at the fifth try, then id 0 at the first.
    for (const auto& fields : {platform::FormFields{{"id", "2"}, {"tries", "5"}},
                               platform::FormFields{{"id", "0"}, {"tries", "1"}}}) {
        auto r = http->postForm(base + "/answer", fields);
        await(*http, r);
        EXPECT_EQ(r->error(), "");
        EXPECT_EQ(r->status(), 200);
    }
    // A refusal reaches the game as an error, which it logs.
    auto refused = http->postForm(base + "/answer", {{"id", std::to_string(catalogue.size())}, {"tries", "1"}});
    await(*http, refused);
    EXPECT_NE(refused->error(), "");
    EXPECT_EQ(refused->status(), 400);

    // As the menu's form sends it, with text that needs every kind of escaping.
    auto s = http->postForm(base + "/suggestion", {{"titleName", "Звёздная гавань & co+"},
                                                   {"titleDescription", "100% \"true\"\nsecond=line"},
                                                   {"titleType", "3"}});
    await(*http, s);
    EXPECT_EQ(s->error(), "");
    auto stored = store->suggestions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Звёздная гавань & co+");
    EXPECT_EQ(stored[0].description, "100% \"true\"\nsecond=line");
    EXPECT_EQ(stored[0].titleType, 3);

    // The download, read the way the game reads it: "Items", matched by member name.
    auto g = http->get(base + "/statistics");
    await(*http, g);
    ASSERT_EQ(g->error(), "");
    auto doc = nlohmann::json::parse(g->text());
    ASSERT_EQ(doc["Items"].size(), static_cast<std::size_t>(catalogue.size()));
    for (std::size_t i = 0; i < doc["Items"].size(); ++i) {
        const auto& item = doc["Items"][i];
        EXPECT_EQ(item.size(), 4u);
        EXPECT_EQ(item["id"], static_cast<int>(i));
        int expectFirst = i == 0 ? 1 : 0, expectThird = i == 2 ? 1 : 0;
        EXPECT_EQ(item["first_try"], expectFirst) << i;
        EXPECT_EQ(item["second_try"], 0) << i;
        EXPECT_EQ(item["third_try"], expectThird) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, GameClient, ::testing::Values("sqlite", "postgres"), test::backendName);

}  // namespace
}  // namespace stats
