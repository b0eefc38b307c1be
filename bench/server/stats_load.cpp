// Load on the statistics service over loopback: POST /answer throughput and latency, and the
// size and time of GET /statistics for large catalogues. Every loop is bounded in count.
//   stats_load [--store sqlite:PATH|postgres:CONNSTRING] [--reports N] [--clients N]
//              [--threads N] [--store-connections N] [--titles-list 1000,100000]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "stats/StatsService.h"
#include "stats/Store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Args {
    std::string store;
    int reports = 20000;
    int clients = 32;
    int threads = 64;
    int connections = 8;
    std::vector<int> titleCounts{1000, 100000};
};

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// Each client thread either reuses one connection or opens one per report, as the game does.
void answerLoad(stats::Store& store, const Args& a, bool keepAlive) {
    stats::ServiceOptions o;
    o.titleCount = 1000;
    o.threads = a.threads;
    stats::StatsService svc(store, o);
    int port = svc.bind("127.0.0.1", 0);
    std::thread server([&] { svc.run(); });
    while (!svc.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<int> next{0}, failures{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(a.clients));
    auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < a.clients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(keepAlive);
            client.set_tcp_nodelay(true);  // as curl does, the game's client
            client.set_connection_timeout(5, 0);
            client.set_read_timeout(10, 0);
            auto& lat = latencies[static_cast<std::size_t>(c)];
            for (int i; (i = next++) < a.reports;) {
                std::string body = fmt::format("id={}&tries={}", i % 1000, 1 + i % 4);
                auto t0 = Clock::now();
                auto r = client.Post("/answer", body, "application/x-www-form-urlencoded");
                lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (!r || r->status != 200) ++failures;
            }
        });
    }
    for (auto& t : clients) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    svc.stop();
    server.join();

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    double p50 = percentile(all, 0.50), p90 = percentile(all, 0.90), p99 = percentile(all, 0.99),
           max = *std::max_element(all.begin(), all.end());
    std::printf("POST /answer  %-10s %2d clients  %6d reports  %8.0f reports/s  p50 %7.0f us  p90 %7.0f us  "
                "p99 %7.0f us  max %7.0f us  failures %d\n",
                keepAlive ? "keep-alive" : "new-conn", a.clients, a.reports, a.reports / seconds, p50, p90, p99, max,
                failures.load());
}

void statisticsSize(stats::Store& store, const Args& a, int titles) {
    // Every title gets counts, so each entry has its full width.
    auto fillStart = Clock::now();
    static int filled = 0;
    for (int id = filled; id < titles; ++id) store.recordAnswer(id, 1 + id % 3);
    filled = std::max(filled, titles);
    double fill = std::chrono::duration<double>(Clock::now() - fillStart).count();

    stats::ServiceOptions o;
    o.titleCount = titles;
    o.threads = a.threads;
    stats::StatsService svc(store, o);
    int port = svc.bind("127.0.0.1", 0);
    std::thread server([&] { svc.run(); });
    while (!svc.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(30, 0);
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < 21; ++i) {
        auto t0 = Clock::now();
        auto r = client.Get("/statistics");
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!r || r->status != 200) {
            std::printf("GET /statistics failed\n");
            break;
        }
        bytes = r->body.size();
        if (i > 0) times.push_back(ms);  // the first one warms the page cache
    }
    svc.stop();
    server.join();
    std::vector<double> sorted = times;
    std::printf("GET /statistics  %6d titles  %9zu bytes  median %7.2f ms  max %7.2f ms  (filled in %.1f s)\n",
                titles, bytes, percentile(sorted, 0.5), *std::max_element(times.begin(), times.end()), fill);
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    std::filesystem::path tmp;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--store") a.store = v;
        else if (k == "--reports") a.reports = std::max(1, std::min(std::stoi(v), 1000000));
        else if (k == "--clients") a.clients = std::max(1, std::min(std::stoi(v), 256));
        else if (k == "--threads") a.threads = std::max(1, std::min(std::stoi(v), 1024));
        else if (k == "--store-connections") a.connections = std::max(1, std::min(std::stoi(v), 256));
        else if (k == "--titles-list") {
            a.titleCounts.clear();
            for (std::size_t p = 0; p < v.size();) {
                std::size_t c = v.find(',', p);
                a.titleCounts.push_back(std::stoi(v.substr(p, c - p)));
                p = c == std::string::npos ? v.size() : c + 1;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (a.store.empty()) {
        tmp = std::filesystem::temp_directory_path() / fmt::format("tq-stats-load-{}", ::getpid());
        std::filesystem::create_directories(tmp);
        a.store = "sqlite:" + (tmp / "load.db").string();
    }
    spdlog::set_level(spdlog::level::warn);
    try {
        auto store = stats::openStore(a.store, a.connections);
        std::printf("store %s, %d server threads, %d store connections, %u cores\n", store->describe().c_str(), a.threads, a.connections,
                    std::thread::hardware_concurrency());
        answerLoad(*store, a, true);
        answerLoad(*store, a, false);
        for (int titles : a.titleCounts) statisticsSize(*store, a, titles);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stats_load: %s\n", e.what());
        return 1;
    }
    if (!tmp.empty()) std::filesystem::remove_all(tmp);
    return 0;
}
