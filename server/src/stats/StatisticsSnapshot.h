// @file GET /statistics from one shared snapshot, rebuilt at most once per max-age, sent as built.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stats/HttpServer.h"
#include "stats/Store.h"

namespace stats {

// The body of GET /statistics: one entry per catalogue title, zeros for unreported ones.
std::string statisticsJson(Store& store, int titleCount);

// `data` in the gzip format, as Content-Encoding: gzip sends it.
std::string gzipText(const std::string& data);

// The client takes gzip by its Accept-Encoding ("gzip", "x-gzip" or "*", not at q=0).
bool acceptsGzip(const std::string& acceptEncoding);

// True when an If-None-Match list names `etag` (weak or strong) or is "*".
bool matchesEtag(const std::string& ifNoneMatch, const std::string& etag);

class StatisticsSnapshot {
public:
    // `generation` tells whether anything was committed since a build; a shared store is
    // always taken to have changed. Max age 0 builds afresh for every request after a change.
    StatisticsSnapshot(Store& store, int titleCount, int maxAgeSeconds, std::function<std::uint64_t()> generation);
    ~StatisticsSnapshot();
    StatisticsSnapshot(const StatisticsSnapshot&) = delete;
    StatisticsSnapshot& operator=(const StatisticsSnapshot&) = delete;

    // Answers now when the snapshot is fresh enough, else once the next build is done.
    void serve(const HttpRequest& request, HttpServer::Reply reply);

    struct Built;

private:
    bool fresh(const Built& b, std::chrono::steady_clock::time_point now) const;
    void loop();
    std::shared_ptr<const Built> build();

    Store& store_;
    const int titleCount_;
    const std::chrono::seconds maxAge_;
    std::function<std::uint64_t()> generation_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::shared_ptr<const Built> current_;
    struct Waiter {
        bool gzip;
        std::string ifNoneMatch;
        HttpServer::Reply reply;
        HttpRequest request;
        std::chrono::steady_clock::time_point arrived;
    };
    std::vector<Waiter> waiters_;
    std::chrono::steady_clock::time_point lastRequest_{};
    std::thread thread_;
};

}  // namespace stats
