#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <vector>
#include <chrono>
#include <thread>

#include "platform/services/Http.h"
#include "platform/services/Log.h"

using namespace std::chrono_literals;
using platform::FormFields;
using platform::HttpRequest;

namespace {

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body + "\n" + req.get_header_value("Content-Type"), "text/plain");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        server.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'), "text/plain");
        });
        server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::string piece(500, 'y');
                for (int i = 0; i < 4; ++i) sink.write(piece.data(), piece.size());
                sink.done();
                return true;
            });
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        release = true;
        client.reset();
        server.stop();
        if (thread.joinable()) thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // The frame loop in miniature: poll until done or a generous deadline.
    void await(const std::shared_ptr<HttpRequest>& r, std::chrono::milliseconds limit = 5000ms) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!r->isDone() && std::chrono::steady_clock::now() < end) {
            client->poll();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(r->isDone()) << r->url();
    }

    void makeClient(platform::HttpLimits limits) { client = platform::makeCurlHttpClient(limits); }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> release{false};
    std::unique_ptr<platform::HttpClient> client = platform::makeCurlHttpClient();
};

}  // namespace

TEST(HttpEncodeForm, PercentEncodesUtf8InFieldOrder) {
    struct Case {
        FormFields fields;
        const char* body;
    } cases[] = {
        {{}, ""},
        {{{"id", "17"}, {"tries", "2"}}, "id=17&tries=2"},
        {{{"k", "AZaz09-._~"}}, "k=AZaz09-._~"},
        {{{"a b", "c d"}}, "a+b=c+d"},
        {{{"x", "&=+%/?#"}}, "x=%26%3D%2B%25%2F%3F%23"},
        {{{"ru", "Привет"}}, "ru=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
        {{{"emoji", "\xF0\x9F\x98\x80"}}, "emoji=%F0%9F%98%80"},
        {{{"z", ""}, {"a", ""}}, "z=&a="},
        {{{"nl", "a\nb"}}, "nl=a%0Ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::encodeForm(c.fields), c.body);
}

TEST_F(HttpTest, GetReturnsBodyAndStatus) {
    auto r = client->get(url("/hello"));
    await(r);
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->text(), "hello");
    EXPECT_EQ(r->error(), "");
}

TEST_F(HttpTest, PostSendsTheExactFormBody) {
    auto r = client->postForm(url("/echo"), {{"titleName", "Cowboy & Co = 1+1"},
                                             {"titleDescription", "Космос, 2071"},
                                             {"titleType", "3"}});
    await(r);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text(),
              "titleName=Cowboy+%26+Co+%3D+1%2B1&titleDescription=%D0%9A%D0%BE%D1%81%D0%BC%D0%BE%D1%81%2C+2071"
              "&titleType=3\napplication/x-www-form-urlencoded");
}

TEST_F(HttpTest, CompletionAppearsOnlyInsidePoll) {
    auto r = client->get(url("/hello"));
    std::this_thread::sleep_for(300ms);  // plenty for the worker to finish
    EXPECT_FALSE(r->isDone());
    await(r);
    EXPECT_EQ(r->text(), "hello");
}

TEST_F(HttpTest, ErrorStatusKeepsTheBodyAndReportsAnError) {
    auto r = client->get(url("/missing"));
    await(r);
    EXPECT_EQ(r->status(), 404);
    EXPECT_EQ(r->text(), "nope");
    EXPECT_NE(r->error().find("404"), std::string::npos);
}

TEST_F(HttpTest, TotalTimeoutEndsAStalledRequest) {
    makeClient({.connectTimeoutMs = 1000, .totalTimeoutMs = 300});
    auto started = std::chrono::steady_clock::now();
    auto r = client->get(url("/slow"));
    await(r);
    EXPECT_FALSE(r->error().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);  // far below the server's 5 s stall
}

TEST_F(HttpTest, RefusedConnectionIsATransportError) {
    // A port that was free a moment ago and has no listener now.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int freePort = ntohs(addr.sin_port);
    close(fd);
    auto r = client->get("http://127.0.0.1:" + std::to_string(freePort) + "/");
    await(r);
    EXPECT_EQ(r->status(), 0);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(HttpTest, CancelSceneEndsOnlyThatScenesRequests) {
    client->setCurrentScene(1);
    auto menu = client->get(url("/slow"));
    client->setCurrentScene(2);
    auto game = client->get(url("/slow"));
    client->cancelScene(1);
    EXPECT_TRUE(menu->isDone());
    EXPECT_EQ(menu->error(), "cancelled");
    EXPECT_FALSE(game->isDone());
    release = true;
    await(game);
    EXPECT_EQ(game->text(), "late");
    EXPECT_EQ(menu->error(), "cancelled");  // a late answer does not overwrite the cancellation
    EXPECT_EQ(menu->text(), "");
}

TEST_F(HttpTest, UnusableAddressesFailWhenTheRequestIsCreated) {
    for (const char* bad : {"https://", "", "not a url", "ftp://127.0.0.1/x", "file:///etc/passwd", "http://"}) {
        auto r = client->get(bad);
        EXPECT_TRUE(r->isDone()) << bad;
        EXPECT_FALSE(r->error().empty()) << bad;
        auto p = client->postForm(bad, {{"a", "b"}});
        EXPECT_TRUE(p->isDone()) << bad;
    }
}

TEST_F(HttpTest, BodyLimitAppliesWithAndWithoutContentLength) {
    makeClient({.maxBodyBytes = 1000});
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {{"/bytes/1000", true}, {"/bytes/1001", false}, {"/chunked", false}};
    for (const auto& c : cases) {
        auto r = client->get(url(c.path));
        await(r);
        if (c.ok) {
            EXPECT_EQ(r->error(), "") << c.path;
            EXPECT_EQ(r->text().size(), 1000u);
        } else {
            EXPECT_NE(r->error().find("exceeds"), std::string::npos) << c.path << ": " << r->error();
            EXPECT_EQ(r->text(), "") << c.path;
        }
    }
}

TEST_F(HttpTest, DestroyingTheClientEndsPendingRequests) {
    auto r = client->get(url("/slow"));
    client.reset();
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "cancelled");
}

TEST(HttpAddress, OnlyHttpAndHttpsWithAHostAreFetched) {
    struct Case {
        const char* url;
        const char* problem;  // empty: accepted
    } cases[] = {
        {"http://127.0.0.1:8080/statistics", ""},
        {"HTTPS://example.org", ""},
        {"https://user:pw@example.org/x?y#z", ""},
        {"http://[::1]:80/", ""},
        {"", "only http and https"},
        {"example.org/statistics", "only http and https"},
        {"ftp://example.org/x", "only http and https"},
        {"https://", "no host"},
        {"http://user@/x", "no host"},
        {"http://example.org:80a/", "bad port"},
        {"http://[::1/", "bad IPv6 host"},
        {"http://exa mple.org/", "blanks or control characters"},
        {"http://example.org/\n", "blanks or control characters"},
    };
    for (const auto& c : cases) {
        std::string problem = platform::httpAddressProblem(c.url);
        if (!*c.problem) EXPECT_EQ(problem, "") << c.url;
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.url << ": " << problem;
    }
}

// Where libcurl cannot be opened the game plays offline: each request ends with an error and the
// log says why once.
TEST(HttpWithoutLibcurl, RequestsEndWithAnErrorAndTheLogSaysWhy) {
    std::vector<std::string> errors;
    std::mutex lines;
    platform::log::Observer watch([&](platform::log::Level level, std::string_view text) {
        std::lock_guard lock(lines);
        if (level == platform::log::Level::Error) errors.emplace_back(text);
    });
    auto client = platform::makeCurlHttpClient({}, "app", "libtitlequiz-test-no-such-curl.so.4");
    auto first = client->get("http://127.0.0.1:9/statistics");
    auto post = client->postForm("http://127.0.0.1:9/answer", {{"id", "1"}});
    for (auto end = std::chrono::steady_clock::now() + 5s; !(first->isDone() && post->isDone()) &&
                                                           std::chrono::steady_clock::now() < end;) {
        client->poll();
        std::this_thread::sleep_for(1ms);
    }
    for (const auto& r : {first, post}) {
        ASSERT_TRUE(r->isDone()) << r->method();
        EXPECT_EQ(r->status(), 0);
        EXPECT_NE(r->error().find("libcurl could not be loaded"), std::string::npos) << r->error();
    }
    // Once it is known, a request ends as it is made.
    auto later = client->get("http://127.0.0.1:9/statistics");
    EXPECT_TRUE(later->isDone());
    EXPECT_NE(later->error().find("libcurl could not be loaded"), std::string::npos) << later->error();
    EXPECT_EQ(client->inFlight(), 0u);
    client.reset();
    std::lock_guard lock(lines);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot load libtitlequiz-test-no-such-curl.so.4"), std::string::npos) << errors[0];
}
