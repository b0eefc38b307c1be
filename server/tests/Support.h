// Test fixtures shared by the statistics service's tests: a store per backend, a running service.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <sstream>
#include <thread>

#include <spdlog/spdlog.h>

#include "stats/StatsService.h"
#include "stats/Store.h"

namespace stats::test {

// A fresh temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The throw-away PostgreSQL cluster: its connection string, or why there is none.
struct PgCluster {
    std::string conninfo;
    std::string unavailable;
};
const PgCluster& pgCluster();

// One empty store of a backend ("sqlite" or "postgres") that can be reopened, as after a restart.
class StoreHandle {
public:
    explicit StoreHandle(std::string backend);
    ~StoreHandle();
    // Empty when the backend can be used; otherwise the reason to skip.
    const std::string& skipReason() const { return skip_; }
    std::unique_ptr<Store> open(int connections = 4) const;
    const std::string& storeAddress() const { return address_; }

private:
    std::string backend_;
    std::string address_;
    std::string skip_;
    std::string database_;
    std::unique_ptr<TempDir> dir_;
};

// The service on a free loopback port, served from a thread until destroyed.
class RunningService {
public:
    RunningService(Store& store, ServiceOptions options);
    ~RunningService();
    int port() const { return port_; }
    StatsService& service() { return service_; }

private:
    StatsService service_;
    int port_ = -1;
    std::thread thread_;
};

std::string testDataFile(const std::string& name);

// Captures the service's log lines for the length of a test.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text();
    // Lines that hold `part`.
    int count(std::string_view part);

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::logger> previous_;
};

// The real binary serving on a free loopback port until destroyed (SIGTERM, then SIGKILL).
class ServiceProcess {
public:
    ServiceProcess(const std::string& storeAddress, std::vector<std::string> extraArgs,
                   const std::string& catalogue = testDataFile("titles.json"));
    ~ServiceProcess();
    bool up() const { return up_; }
    int port() const { return port_; }
    int pid() const { return pid_; }
    const std::string& logFile() const { return log_; }
    std::string log() const;
    // Peak resident memory so far, in kB, from /proc.
    long peakKb() const;
    void kill(int signal);
    // Exit status, or -1 when it did not end in time.
    int wait(int seconds);

private:
    TempDir dir_;
    std::string log_;
    int port_ = -1;
    int pid_ = -1;
    bool up_ = false;
    bool reaped_ = false;
};

int freePort();

// The service binary started with these arguments, its output into the log file; -1 when it
// could not be started.
enum class LogFile { Append, Truncate };
pid_t spawnService(std::vector<std::string> args, const std::string& logFile, LogFile mode);

// Plain sockets, for what no well-behaved client library sends: raw bytes, slow bytes, many
// connections. `from` picks the client address (any of 127.0.0.0/8 works on loopback).
namespace raw {
int connectTo(int port, const std::string& from = "127.0.0.1");
bool sendAll(int fd, std::string_view bytes);
struct Response {
    int status = 0;
    std::string head;  // status line and headers
    std::string body;
    std::string header(std::string_view name) const;  // first value, case-insensitive name
};
// Reads up to `count` responses (Content-Length framed) within `timeoutMs`; fewer when the
// peer closed or the time ran out.
std::vector<Response> readResponses(int fd, std::size_t count, int timeoutMs);
// True when the peer closes (or resets) the connection within `timeoutMs`, discarding data.
bool closedWithin(int fd, int timeoutMs);
}  // namespace raw

// Parameterised over both backends; SetUp skips when the backend cannot be had.
class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        handle_ = std::make_unique<StoreHandle>(GetParam());
        if (!handle_->skipReason().empty()) GTEST_SKIP() << handle_->skipReason();
    }
    std::unique_ptr<StoreHandle> handle_;
};

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace stats::test
