// The baseline for the statistics service's measurements: the same HTTP layer with nothing
// behind it. POST answers 200 without storing; GET /statistics sends bytes built once.
//   stats_bare --port N [--threads N] [--body FILE]
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <pthread.h>

#include <spdlog/spdlog.h>

#include "stats/HttpServer.h"
#include "stats/StatisticsSnapshot.h"

int main(int argc, char** argv) {
    int port = 0, threads = 4;
    std::string bodyFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--port") port = std::stoi(v);
        else if (k == "--threads") threads = std::stoi(v);
        else if (k == "--body") bodyFile = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    spdlog::set_level(spdlog::level::warn);

    std::string json = "{\"Items\":[]}";
    if (!bodyFile.empty()) {
        std::ifstream in(bodyFile, std::ios::binary);
        json.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The same bytes and headers the service sends, prebuilt.
    std::string packed = stats::gzipText(json);
    auto plain = stats::HttpResponse::text(json, "application/json");
    auto gzip = stats::HttpResponse::text(packed, "application/json");
    gzip.header("Content-Encoding", "gzip");
    for (auto* r : {&plain, &gzip})
        r->header("ETag", "\"0000000000000000\"").header("Cache-Control", "public, max-age=1").header("Vary", "Accept-Encoding");
    const auto ok = stats::HttpResponse::text("ok\n", "text/plain; charset=utf-8");

    stats::HttpLimits limits;
    limits.threads = threads;
    stats::HttpServer server(limits, [&](stats::HttpRequest& req, stats::HttpServer::Reply reply) {
        if (req.method == "GET")
            reply({200, stats::acceptsGzip(req.header("Accept-Encoding")) ? gzip : plain});
        else
            reply({200, ok});
    });
    if (server.bind("127.0.0.1", port) < 0) {
        std::fprintf(stderr, "stats_bare: cannot listen on %d\n", port);
        return 1;
    }
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    server.run();
    waiter.join();
    return 0;
}
