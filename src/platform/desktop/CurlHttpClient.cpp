// @file The desktop backend's HTTP client: libcurl's multi interface on one worker thread. The
// worker starts with the first request and opens libcurl itself (CurlLibrary.h), so a run that
// never goes online never loads it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/desktop/CurlLibrary.h"
#include "platform/services/HttpClientBase.h"
#include "platform/services/Log.h"

namespace platform {

namespace {

struct Job {
    std::uint64_t id;
    std::string url;
    bool post;
    std::string body;
};

// One transfer, owned by the worker thread.
struct Transfer {
    const CurlApi* curl = nullptr;
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string response;
    std::size_t limit = 0;
    bool tooBig = false;
    char errbuf[CURL_ERROR_SIZE] = {};

    explicit Transfer(const CurlApi* api) : curl(api) {}
    ~Transfer() {
        if (easy) curl->easy_cleanup(easy);
        curl->slist_free_all(headers);
    }
};

std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * n;
    if (t->response.size() + bytes > t->limit) {
        t->tooBig = true;
        return 0;  // aborts the transfer
    }
    t->response.append(data, bytes);
    return bytes;
}

constexpr const char* kUnavailable = "HTTP client unavailable: libcurl could not be loaded";

class CurlHttpClient final : public HttpClientBase {
public:
    CurlHttpClient(HttpLimits limits, std::string userAgent, std::string library)
        : limits_(limits), userAgent_(std::move(userAgent)), library_(std::move(library)) {}

    ~CurlHttpClient() override {
        cancelAll();
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            if (multi_) curl_->multi_wakeup(multi_);
        }
        if (worker_.joinable()) worker_.join();
    }

    void poll() override {
        std::vector<Result> done;
        {
            std::lock_guard lock(mutex_);
            done.swap(results_);
        }
        for (auto& r : done) complete(r);
    }

private:
    std::string startTransfer(RequestId id, const std::string& url, bool post, std::string body) override {
        {
            std::lock_guard lock(mutex_);
            if (unavailable_) return kUnavailable;
            incoming_.push_back(Job{id, url, post, std::move(body)});
            if (multi_) curl_->multi_wakeup(multi_);
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        return {};
    }

    void stopTransfers(const std::vector<RequestId>& ids) override {
        std::lock_guard lock(mutex_);
        cancels_.insert(cancels_.end(), ids.begin(), ids.end());
        if (multi_) curl_->multi_wakeup(multi_);
    }

    // --- worker thread ---
    // Opens libcurl and the multi handle; on failure, fails what is queued and every later request.
    bool open() {
        const CurlApi* curl = openCurl(library_);
        CURLM* multi = curl ? curl->multi_init() : nullptr;
        if (curl && !multi) log::error("HTTP: libcurl could not make a multi handle; the game goes on without the network");
        if (multi && !(curl->version_info(CURLVERSION_NOW)->features & CURL_VERSION_ASYNCHDNS))
            log::info("HTTP: libcurl resolves names synchronously; slow DNS delays other requests");
        std::lock_guard lock(mutex_);
        curl_ = curl;
        multi_ = multi;
        if (multi_) return true;
        unavailable_ = true;
        for (auto& j : incoming_) results_.push_back(Result{j.id, 0, "", kUnavailable});
        incoming_.clear();
        return false;
    }

    void run() {
        if (!open()) return;
        std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
        std::map<CURL*, std::uint64_t> byHandle;
        for (;;) {
            std::vector<Job> jobs;
            std::vector<std::uint64_t> cancels;
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                jobs.swap(incoming_);
                cancels.swap(cancels_);
            }
            // Cancelled before they started: never sent.
            std::erase_if(jobs, [&](const Job& j) { return std::find(cancels.begin(), cancels.end(), j.id) != cancels.end(); });
            for (auto& j : jobs) {
                auto t = start(j);
                if (!t) {
                    deliver(Result{j.id, 0, "", "could not start the request"});
                    continue;
                }
                byHandle[t->easy] = j.id;
                transfers[j.id] = std::move(t);
            }
            for (auto id : cancels) {
                auto it = transfers.find(id);
                if (it == transfers.end()) continue;
                curl_->multi_remove_handle(multi_, it->second->easy);
                byHandle.erase(it->second->easy);
                transfers.erase(it);
            }
            int running = 0;
            curl_->multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_->multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto h = byHandle.find(msg->easy_handle);
                if (h == byHandle.end()) continue;
                auto it = transfers.find(h->second);
                deliver(finish(*it->second, msg->data.result));
                curl_->multi_remove_handle(multi_, msg->easy_handle);
                byHandle.erase(h);
                transfers.erase(it);
            }
            curl_->multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
        for (auto& [id, t] : transfers) curl_->multi_remove_handle(multi_, t->easy);
        transfers.clear();
        CURLM* multi = nullptr;
        {
            // Nobody wakes a handle that is being closed.
            std::lock_guard lock(mutex_);
            std::swap(multi, multi_);
        }
        curl_->multi_cleanup(multi);
    }

    std::unique_ptr<Transfer> start(const Job& j) {
        const CurlApi& c = *curl_;
        auto t = std::make_unique<Transfer>(curl_);
        t->id = j.id;
        t->easy = c.easy_init();
        if (!t->easy) return nullptr;
        t->body = j.body;
        t->limit = limits_.maxBodyBytes;
        CURL* e = t->easy;
        c.easy_setopt(e, CURLOPT_URL, j.url.c_str());
        c.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        c.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
        c.easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
        c.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        c.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        c.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        c.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        c.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        c.easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        c.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // the size limit then counts decoded bytes
        c.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
        c.easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
        c.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        c.easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        c.easy_setopt(e, CURLOPT_USERAGENT, userAgent_.c_str());
        t->headers = c.slist_append(nullptr, "Expect:");
        c.easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (j.post) {
            c.easy_setopt(e, CURLOPT_POST, 1L);
            c.easy_setopt(e, CURLOPT_POSTFIELDS, t->body.c_str());
            c.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        }
        if (c.multi_add_handle(multi_, e) != CURLM_OK) return nullptr;
        return t;
    }

    Result finish(Transfer& t, CURLcode code) {
        long status = 0;
        curl_->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (t.tooBig || code == CURLE_FILESIZE_EXCEEDED)
            return {t.id, status, "", fmt::format("response body exceeds {} bytes", limits_.maxBodyBytes)};
        if (code != CURLE_OK)
            return {t.id, status, "", t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_->easy_strerror(code))};
        std::string error = status >= 400 ? fmt::format("HTTP error {}", status) : "";
        return {t.id, status, std::move(t.response), std::move(error)};
    }

    void deliver(Result r) {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(r));
    }

    HttpLimits limits_;
    const std::string userAgent_;
    const std::string library_;
    std::thread worker_;  // started by the first request

    // Shared with the worker. curl_ and multi_ are set once the worker has opened them; the
    // worker alone uses them otherwise, apart from waking the handle under the lock.
    std::mutex mutex_;
    const CurlApi* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    bool unavailable_ = false;
    std::vector<Job> incoming_;
    std::vector<std::uint64_t> cancels_;
    std::vector<Result> results_;
    bool stop_ = false;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(HttpLimits limits, std::string userAgent, std::string library) {
    return std::make_unique<CurlHttpClient>(limits, std::move(userAgent), std::move(library));
}

}  // namespace platform
