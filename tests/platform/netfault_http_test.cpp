// The HTTP client against servers that misbehave on purpose: silent, dripping, cut off, endless.
// Each request must end by its timeout or its size limit with an error, while the frames go on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/services/SettingsStore.h"
#include "services_support.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

enum class Fault {
    Silent,         // accepts, reads the request, never answers
    DripHeaders,    // the whole response one byte every 40 ms, headers included
    DripBody,       // headers at once, then the body one byte every 40 ms
    CloseMidBody,   // promises 1000 bytes, sends 100, closes
    CloseAtOnce,    // reads the request and closes without a word
    HugeDeclared,   // announces a gigabyte and starts sending it
    HugeChunked,    // no length, chunks without end
};

// One raw socket server on 127.0.0.1; every connection gets the same fault. Stops by itself when
// destroyed, and never sends more than it is asked to (the endless bodies stop when the peer goes).
class FaultServer {
public:
    explicit FaultServer(Fault fault) : fault_(fault) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 64) != 0)
            throw std::runtime_error("FaultServer: cannot listen");
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~FaultServer() {
        stop_ = true;
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : handlers_) t.join();
        close(listen_);
    }
    std::string url(const std::string& path = "/stats") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int connections() const { return connections_; }

private:
    // Waits up to ms for the socket to be readable; false when stopping.
    bool waitReadable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        for (int waited = 0; waited < ms && !stop_; waited += 20)
            if (::poll(&p, 1, 20) > 0) return true;
        return false;
    }
    void acceptLoop() {
        while (!stop_) {
            if (!waitReadable(listen_, 50)) continue;
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            std::lock_guard lock(mutex_);
            handlers_.emplace_back([this, fd] {
                serve(fd);
                close(fd);
            });
        }
    }
    bool sendAll(int fd, std::string_view data) {
        while (!data.empty() && !stop_) {
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return data.empty();
    }
    bool drip(int fd, std::string_view data) {
        for (char c : data) {
            if (stop_ || !sendAll(fd, std::string_view(&c, 1))) return false;
            std::this_thread::sleep_for(40ms);
        }
        return true;
    }
    void readRequest(int fd) {
        std::string got;
        char buf[4096];
        while (got.find("\r\n\r\n") == std::string::npos && waitReadable(fd, 2000)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    void serve(int fd) {
        readRequest(fd);
        const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        const std::string body(1000, 'x');
        switch (fault_) {
            case Fault::Silent:
                while (!stop_) std::this_thread::sleep_for(10ms);
                break;
            case Fault::DripHeaders:
                drip(fd, ok + "Content-Length: 1000\r\n\r\n" + body);
                break;
            case Fault::DripBody:
                if (sendAll(fd, ok + "Content-Length: 1000\r\n\r\n")) drip(fd, body);
                break;
            case Fault::CloseMidBody:
                sendAll(fd, ok + "Content-Length: 1000\r\n\r\n" + body.substr(0, 100));
                break;
            case Fault::CloseAtOnce:
                break;
            case Fault::HugeDeclared: {
                if (!sendAll(fd, ok + "Content-Length: 1073741824\r\n\r\n")) break;
                const std::string piece(64 * 1024, 'x');
                for (int i = 0; i < 16384 && sendAll(fd, piece); ++i) {}
                break;
            }
            case Fault::HugeChunked: {
                if (!sendAll(fd, ok + "Transfer-Encoding: chunked\r\n\r\n")) break;
                const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
                for (int i = 0; i < 16384 && sendAll(fd, chunk); ++i) {}
                break;
            }
        }
    }

    Fault fault_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> handlers_;
};

// Rows in the settings file; the client must never write there, whatever the server does.
int storedRows(const std::filesystem::path& dataDir) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2((dataDir / "settings.db").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM settings", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

struct Outcome {
    Clock::duration took{};
    Clock::duration longestFrame{};
    bool done = false;
};

// A headless engine's frames with the client polled in each, as the game's loop does, until the
// request ends or a deadline far past its limits.
Outcome driveFrames(platform::Engine& engine, platform::HttpClient& client,
                    const std::vector<std::shared_ptr<platform::HttpRequest>>& requests,
                    Clock::duration deadline = 10s) {
    Outcome o;
    const auto start = Clock::now();
    auto allDone = [&] {
        return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->isDone(); });
    };
    while (!allDone() && Clock::now() - start < deadline) {
        const auto t0 = Clock::now();
        engine.frame();
        client.poll();
        o.longestFrame = std::max(o.longestFrame, Clock::now() - t0);
        std::this_thread::sleep_for(2ms);
    }
    o.done = allDone();
    o.took = Clock::now() - start;
    return o;
}

platform::EngineOptions headlessWithStore(const std::filesystem::path& dir) {
    platform::EngineOptions o;
    o.headless = true;
    o.withDisplay = false;  // the client under test is made here, with small limits
    o.quietLog = true;
    o.dataDir = dir;
    return o;
}

// A hang check, not a speed goal: one frame of a 60 Hz game is 16.7 ms.
constexpr auto kFrameBound = 50ms;

struct FaultCase {
    const char* name;
    Fault fault;
    platform::HttpLimits limits;
    const char* errorHas;  // part of the client's error text
    Clock::duration endsWithin;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class NetFault : public ::testing::TestWithParam<FaultCase> {};

}  // namespace

TEST_P(NetFault, RequestEndsWithAnErrorAndTheFramesGoOn) {
    const auto& c = GetParam();
    tqtest::TempDir dir;
    FaultServer server(c.fault);
    int rowsBefore = 0;
    {
        platform::Engine engine(headlessWithStore(dir.path()));
        engine.settings().commit();
        rowsBefore = storedRows(dir.path());
        ASSERT_GE(rowsBefore, 0) << "no settings file to watch";
        auto client = platform::makeCurlHttpClient(c.limits);
        auto get = client->get(server.url());
        auto post = client->postForm(server.url("/answer"), {{"id", "3"}, {"tries", "1"}});
        auto o = driveFrames(engine, *client, {get, post});

        ASSERT_TRUE(o.done) << "still running after " << std::chrono::duration<double>(o.took).count() << " s";
        EXPECT_LT(o.took, c.endsWithin);
        EXPECT_LT(o.longestFrame, kFrameBound);
        for (const auto& r : {get, post}) {
            EXPECT_NE(r->error().find(c.errorHas), std::string::npos) << r->method() << ": " << r->error();
            // A cut-off or oversized body is never handed on as if it were the answer.
            EXPECT_EQ(r->text(), "") << r->method();
        }
    }
    EXPECT_EQ(storedRows(dir.path()), rowsBefore);
}

// Limits as small as a test can afford; the expected texts are libcurl's and the client's own.
INSTANTIATE_TEST_SUITE_P(
    Servers, NetFault,
    ::testing::Values(
        FaultCase{"NeverAnswers", Fault::Silent, {.connectTimeoutMs = 500, .totalTimeoutMs = 800}, "timed out", 4s},
        FaultCase{"DripsHeaders", Fault::DripHeaders, {.connectTimeoutMs = 500, .totalTimeoutMs = 800}, "timed out", 4s},
        FaultCase{"DripsBody", Fault::DripBody, {.connectTimeoutMs = 500, .totalTimeoutMs = 800}, "timed out", 4s},
        FaultCase{"ClosesMidBody", Fault::CloseMidBody, {.connectTimeoutMs = 500, .totalTimeoutMs = 5000}, "closed", 3s},
        FaultCase{"ClosesWithoutAnswer", Fault::CloseAtOnce, {.connectTimeoutMs = 500, .totalTimeoutMs = 5000}, "Empty reply", 3s},
        FaultCase{"HugeDeclaredBody", Fault::HugeDeclared, {.totalTimeoutMs = 5000, .maxBodyBytes = 64 * 1024}, "exceeds", 3s},
        FaultCase{"HugeChunkedBody", Fault::HugeChunked, {.totalTimeoutMs = 5000, .maxBodyBytes = 64 * 1024}, "exceeds", 3s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetFaultHttp, StalledRequestsDoNotHoldBackAHealthyOne) {
    tqtest::TempDir dir;
    platform::Engine engine(headlessWithStore(dir.path()));
    FaultServer silent(Fault::Silent);
    FaultServer cut(Fault::CloseMidBody);  // answers at once, if wrongly
    auto client = platform::makeCurlHttpClient({.connectTimeoutMs = 500, .totalTimeoutMs = 3000});
    std::vector<std::shared_ptr<platform::HttpRequest>> stalled;
    for (int i = 0; i < 16; ++i) stalled.push_back(client->get(silent.url()));
    auto quick = client->get(cut.url());
    auto o = driveFrames(engine, *client, {quick}, 5s);
    ASSERT_TRUE(o.done);
    EXPECT_LT(o.took, 1500ms);  // well before the stalled ones time out
    EXPECT_LT(o.longestFrame, kFrameBound);
    for (const auto& r : stalled) EXPECT_FALSE(r->isDone());
}

TEST(NetFaultHttp, LeavingTheSceneOrQuittingMidRequestDoesNotWait) {
    FaultServer silent(Fault::Silent);
    auto client = platform::makeCurlHttpClient({.connectTimeoutMs = 500, .totalTimeoutMs = 30000});
    client->setCurrentScene(2);
    auto statistics = client->get(silent.url());
    auto answer = client->postForm(silent.url("/answer"), {{"id", "1"}, {"tries", "2"}});
    // Both are on the wire, waiting on the server, before anything is cut.
    for (auto end = Clock::now() + 3s; silent.connections() < 2 && Clock::now() < end;) {
        client->poll();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(silent.connections(), 2);

    auto t0 = Clock::now();
    client->cancelScene(2);
    EXPECT_LT(Clock::now() - t0, 50ms);
    EXPECT_EQ(statistics->error(), "cancelled");
    EXPECT_EQ(answer->error(), "cancelled");

    client->setCurrentScene(1);
    auto menu = client->get(silent.url());
    t0 = Clock::now();
    client.reset();  // quitting: the worker stops without sitting out the 30 s timeout
    EXPECT_LT(Clock::now() - t0, 1s);
    EXPECT_EQ(menu->error(), "cancelled");
}
