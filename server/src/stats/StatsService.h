// @file The HTTP face of the service: GET /statistics, POST /answer, POST /suggestion.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "stats/Forms.h"
#include "stats/Store.h"

namespace httplib {
class Server;
}

namespace stats {

struct ServiceOptions {
    int titleCount = 0;
    std::size_t maxBodyBytes = 8192;
    std::size_t maxNameChars = 150;
    std::size_t maxDescriptionChars = 1000;
    // A kept-alive connection holds its thread until it idles out, so threads are many and
    // the idle time short.
    int threads = 64;
    int keepAliveSeconds = 1;
    int ioTimeoutSeconds = 5;
};

class StatsService {
public:
    StatsService(Store& store, ServiceOptions options);
    ~StatsService();
    StatsService(const StatsService&) = delete;
    StatsService& operator=(const StatsService&) = delete;

    // Port 0 takes any free port. Returns the bound port, or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); call after a successful bind().
    bool run();
    void stop();
    bool isRunning() const;

    // The body of GET /statistics: one entry per catalogue title, zeros for unreported ones.
    std::string statisticsJson();

private:
    void routes();
    Store& store_;
    ServiceOptions options_;
    std::unique_ptr<httplib::Server> server_;
    int listenSocket_ = -1;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace stats
