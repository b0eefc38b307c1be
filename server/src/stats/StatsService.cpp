#include "stats/StatsService.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>
#include <cstdint>
#include <iterator>
#include <limits>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "stats/Text.h"

namespace stats {

namespace {

constexpr const char* kText = "text/plain; charset=utf-8";

// One log line per refusal; the path is the client's, so it is made printable first.
void refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& reason) {
    spdlog::warn("refused {} {} from {}: {}", printable(req.method, 16), printable(req.path, 64), req.remote_addr,
                 reason);
    res.status = status;
    res.set_content(reason + "\n", kText);
}

void storeFailed(const httplib::Request& req, httplib::Response& res, const std::exception& e) {
    spdlog::error("store error on {} {}: {}", req.method, req.path, e.what());
    res.status = 500;
    res.set_content("store unavailable\n", kText);
}

// The game reads the counters as 32-bit integers.
std::int64_t clampToInt32(std::int64_t v) {
    return std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max());
}

}  // namespace

StatsService::StatsService(Store& store, ServiceOptions options)
    : store_(store), options_(options), server_(std::make_unique<httplib::Server>()) {
    const int threads = std::max(1, options_.threads);
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server_->set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    server_->set_payload_max_length(options_.maxBodyBytes);
    // Small answers written in pieces would otherwise wait out the peer's delayed ACK.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_timeout(options_.keepAliveSeconds);
    server_->set_keep_alive_max_count(100);
    server_->set_read_timeout(options_.ioTimeoutSeconds, 0);
    server_->set_write_timeout(options_.ioTimeoutSeconds, 0);
    routes();
}

StatsService::~StatsService() { stop(); }

std::string StatsService::statisticsJson() {
    std::vector<TitleCounts> rows = store_.counts(options_.titleCount);
    fmt::memory_buffer out;
    out.reserve(static_cast<std::size_t>(options_.titleCount) * 56 + 16);
    fmt::format_to(std::back_inserter(out), "{{\"Items\":[");
    auto row = rows.begin();
    for (int id = 0; id < options_.titleCount; ++id) {
        TitleCounts c{id, 0, 0, 0};
        while (row != rows.end() && row->id < id) ++row;
        if (row != rows.end() && row->id == id) c = *row;
        fmt::format_to(std::back_inserter(out), "{}{{\"id\":{},\"first_try\":{},\"second_try\":{},\"third_try\":{}}}",
                       id == 0 ? "" : ",", id, clampToInt32(c.firstTry), clampToInt32(c.secondTry),
                       clampToInt32(c.thirdTry));
    }
    fmt::format_to(std::back_inserter(out), "]}}");
    return fmt::to_string(out);
}

void StatsService::routes() {
    auto& s = *server_;
    const FormLimits limits{options_.titleCount, options_.maxNameChars, options_.maxDescriptionChars};

    s.Get("/statistics", [this](const httplib::Request& req, httplib::Response& res) {
        try {
            res.set_content(statisticsJson(), "application/json");
            res.set_header("Cache-Control", "no-cache");
        } catch (const std::exception& e) {
            storeFailed(req, res, e);
        }
    });

    // Shared checks of the two form posts, before the body is read field by field.
    auto formBody = [](const httplib::Request& req, httplib::Response& res) {
        if (req.target.find('?') != std::string::npos) {
            refuse(req, res, 400, "query parameters not accepted");
            return false;
        }
        if (!isFormContentType(req.get_header_value("Content-Type"))) {
            refuse(req, res, 400, "content type must be application/x-www-form-urlencoded");
            return false;
        }
        return true;
    };

    s.Post("/answer", [this, limits, formBody](const httplib::Request& req, httplib::Response& res) {
        if (!formBody(req, res)) return;
        AnswerReport report;
        if (std::string reason = readAnswer(req.body, limits, report); !reason.empty()) {
            refuse(req, res, 400, reason);
            return;
        }
        try {
            store_.recordAnswer(report.id, report.tries);
            res.set_content("ok\n", kText);
        } catch (const std::exception& e) {
            storeFailed(req, res, e);
        }
    });

    s.Post("/suggestion", [this, limits, formBody](const httplib::Request& req, httplib::Response& res) {
        if (!formBody(req, res)) return;
        Suggestion suggestion;
        if (std::string reason = readSuggestion(req.body, limits, suggestion); !reason.empty()) {
            refuse(req, res, 400, reason);
            return;
        }
        try {
            store_.addSuggestion(suggestion);
            res.set_content("ok\n", kText);
        } catch (const std::exception& e) {
            storeFailed(req, res, e);
        }
    });

    // Refusals the library makes itself (unknown path, oversized or unreadable body) get
    // the same short reason and log line as ours; ours already carry a body.
    s.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413) {
            refuse(req, res, 400, fmt::format("body over {} bytes", options_.maxBodyBytes));
        } else if (res.status == 404) {
            refuse(req, res, 404, "not found");
        } else {
            refuse(req, res, res.status, "bad request");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
}

int StatsService::bind(const std::string& address, int port) {
    int bound = port == 0 ? server_->bind_to_any_port(address.c_str())
                          : (server_->bind_to_port(address.c_str(), port) ? port : -1);
    // The library listens with a backlog of 5, which drops and resets connections as soon as
    // a few dozen players report at once; Linux lets a second listen() raise it.
    if (bound > 0 && listenSocket_ >= 0 && ::listen(listenSocket_, SOMAXCONN) != 0)
        spdlog::warn("could not raise the listen backlog: {}", std::strerror(errno));
    return bound;
}

bool StatsService::run() {
    running_ = true;
    bool ok = stopRequested_ ? true : server_->listen_after_bind();
    running_ = false;
    return ok;
}

void StatsService::stop() {
    stopRequested_ = true;
    if (!running_) return;
    // run() may not have reached its accept loop yet; the library ignores a stop before that.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
}

bool StatsService::isRunning() const { return server_->is_running(); }

}  // namespace stats
