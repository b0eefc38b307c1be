// The real binary: serve until SIGTERM, then report from the same store.
#include <gtest/gtest.h>

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include "Support.h"

extern char** environ;

namespace stats {
namespace {

using test::freePort;

pid_t spawn(std::vector<std::string> args, const std::string& logFile) {
    return test::spawnService(std::move(args), logFile, test::LogFile::Truncate);
}

// Exit status, or -1 when it did not end within the time.
int waitFor(pid_t pid, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

class Command : public test::BackendTest {};

TEST_P(Command, ServesUntilSigtermThenReportsFromTheStore) {
    test::TempDir dir;
    const std::string log = (dir.path() / "serve.log").string();
    const int port = freePort();
    const std::string catalogue = test::testDataFile("titles.json");
    pid_t pid = spawn({"serve", "--port", std::to_string(port), "--store", handle_->storeAddress(), "--catalogue", catalogue,
                       "--threads", "4"},
                      log);
    ASSERT_GT(pid, 0);
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(1, 0);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = static_cast<bool>(c.Get("/statistics"));
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(up) << "service did not come up";
    for (int i = 0; i < 12; ++i) ASSERT_EQ(c.Post("/answer", "id=2&tries=1", "application/x-www-form-urlencoded")->status, 200);
    ASSERT_EQ(c.Post("/answer", "id=9&tries=1", "application/x-www-form-urlencoded")->status, 400);
    for (const char* name : {"Moon Ferry", " moon ferry "})
        ASSERT_EQ(c.Post("/suggestion", httplib::Params{{"titleName", name}, {"titleDescription", "d"},
                                                        {"titleType", "1"}})->status,
                  200);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitFor(pid, std::chrono::seconds(20)), 0);
    std::string serveLog = run("cat '" + log + "'");
    EXPECT_NE(serveLog.find("refused POST /answer from 127.0.0.1: id outside the catalogue"), std::string::npos)
        << serveLog;
    if (GetParam() == "postgres") {
        EXPECT_EQ(serveLog.find("password="), serveLog.find("password=***")) << "password in the log: " << serveLog;
    }

    std::string report = run(std::string("'") + TQ_STATS_BINARY + "' report --store '" + handle_->storeAddress() +
                             "' --catalogue '" + catalogue + "' --min-guesses 10 2>&1");
    EXPECT_NE(report.find("12     100.0%  TOO EASY   Iron Orchard"), std::string::npos) << report;
    EXPECT_NE(report.find("2  0/2/0/0"), std::string::npos) << report;
    EXPECT_NE(report.find("Moon Ferry"), std::string::npos) << report;
}

TEST_P(Command, RefusesToStartOnBadSettings) {
    test::TempDir dir;
    const std::string log = (dir.path() / "bad.log").string();
    pid_t pid = spawn({"serve", "--store", handle_->storeAddress(), "--catalogue", "/nonexistent/titles.json"}, log);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid, std::chrono::seconds(20)), 1);
    EXPECT_NE(run("cat '" + log + "'").find("/nonexistent/titles.json: cannot be read"), std::string::npos);
}

// Killed in the middle of a crowd's reports, again and again on one store: every report answered
// 200 before a kill is in the store (and nothing that was never sent). Reports in flight at a
// kill may go either way. A reply sent before its commit shows only when a kill falls between
// the two, so the order itself is checked exactly in the writer's own tests.
TEST_P(Command, KilledUnderLoadKeepsEveryAcknowledgedReport) {
    constexpr int kClients = 24;
    constexpr int kTitles = 5;  // the test catalogue's
    constexpr int kKills = 5;
    using Cells = std::array<std::array<long, 3>, kTitles>;  // per title and column
    struct Tally {
        Cells sent{}, acknowledged{};
    };
    std::vector<Tally> tallies(kClients);
    for (int kill = 0; kill < kKills; ++kill) {
        test::ServiceProcess svc(handle_->storeAddress(), {"--threads", "4", "--log-level", "warn"});
        ASSERT_TRUE(svc.up()) << svc.log();
        std::atomic<long> answered{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                Tally& t = tallies[static_cast<std::size_t>(c)];
                int fd = test::raw::connectTo(svc.port());
                if (fd < 0) return;
                // One kept-alive connection, one report at a time, until the service is gone.
                for (int i = c;; i += kClients) {
                    const int id = i % kTitles, tries = 1 + (i / kTitles) % 4;
                    const std::string body = fmt::format("id={}&tries={}", id, tries);
                    const std::string request = fmt::format(
                        "POST /answer HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: {}\r\n\r\n{}",
                        body.size(), body);
                    const auto column = static_cast<std::size_t>(triesBucket(tries));
                    ++t.sent[static_cast<std::size_t>(id)][column];
                    if (!test::raw::sendAll(fd, request)) break;
                    auto r = test::raw::readResponses(fd, 1, 5000);
                    if (r.empty()) break;
                    if (r[0].status != 200) continue;
                    ++t.acknowledged[static_cast<std::size_t>(id)][column];
                    ++answered;
                }
                ::close(fd);
            });
        }
        // Well into the load: thousands acknowledged, a batch being committed at any moment.
        for (int i = 0; i < 500 && answered < 2000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        svc.kill(SIGKILL);
        for (auto& t : clients) t.join();
        ASSERT_EQ(svc.wait(10), 128 + SIGKILL);
        ASSERT_GE(answered.load(), 2000) << "too few reports acknowledged before kill " << kill;
    }

    Tally all;
    for (const Tally& t : tallies)
        for (std::size_t id = 0; id < kTitles; ++id)
            for (std::size_t col = 0; col < 3; ++col) {
                all.sent[id][col] += t.sent[id][col];
                all.acknowledged[id][col] += t.acknowledged[id][col];
            }
    auto store = openStore(handle_->storeAddress(), 1);
    Cells stored{};
    for (const TitleCounts& row : store->counts(kTitles))
        stored[static_cast<std::size_t>(row.id)] = {static_cast<long>(row.firstTry), static_cast<long>(row.secondTry),
                                                   static_cast<long>(row.thirdTry)};
    for (std::size_t id = 0; id < kTitles; ++id)
        for (std::size_t col = 0; col < 3; ++col) {
            EXPECT_GE(stored[id][col], all.acknowledged[id][col]) << "title " << id << " column " << col;
            EXPECT_LE(stored[id][col], all.sent[id][col]) << "title " << id << " column " << col;
        }
}

INSTANTIATE_TEST_SUITE_P(Backends, Command, ::testing::Values("sqlite", "postgres"), test::backendName);

}  // namespace
}  // namespace stats
