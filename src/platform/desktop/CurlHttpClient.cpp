// @file The desktop backend's HTTP client: libcurl's multi interface on one worker thread.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "platform/services/HttpClientBase.h"
#include "platform/services/Log.h"

namespace platform {

namespace {

// Empty when the address is one we may fetch; otherwise why not.
std::string checkAddress(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return "out of memory";
    std::string problem;
    if (CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
        problem = curl_url_strerror(rc);
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme ||
            (std::string_view(scheme) != "http" && std::string_view(scheme) != "https"))
            problem = "only http and https addresses are allowed";
        else if (curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host)
            problem = "no host";
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return problem;
}

struct Job {
    std::uint64_t id;
    std::string url;
    bool post;
    std::string body;
};

// One transfer, owned by the worker thread.
struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string response;
    std::size_t limit = 0;
    bool tooBig = false;
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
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

class CurlHttpClient final : public HttpClientBase {
public:
    CurlHttpClient(HttpLimits limits, std::string userAgent) : limits_(limits), userAgent_(std::move(userAgent)) {
        multi_ = curl_multi_init();
        if (!multi_) {
            log::error("HTTP: could not start libcurl; every request will fail");
            return;
        }
        const auto* info = curl_version_info(CURLVERSION_NOW);
        if (!(info->features & CURL_VERSION_ASYNCHDNS))
            log::info("HTTP: libcurl resolves names synchronously; slow DNS delays other requests");
        worker_ = std::thread([this] { run(); });
    }

    ~CurlHttpClient() override {
        cancelAll();
        if (multi_) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            curl_multi_wakeup(multi_);
            if (worker_.joinable()) worker_.join();
            curl_multi_cleanup(multi_);
        }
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
    std::string addressProblem(const std::string& url) override { return checkAddress(url); }

    std::string startTransfer(RequestId id, const std::string& url, bool post, std::string body) override {
        if (!multi_) return "HTTP client unavailable";
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(Job{id, url, post, std::move(body)});
        }
        curl_multi_wakeup(multi_);
        return {};
    }

    void stopTransfers(const std::vector<RequestId>& ids) override {
        if (!multi_) return;
        {
            std::lock_guard lock(mutex_);
            cancels_.insert(cancels_.end(), ids.begin(), ids.end());
        }
        curl_multi_wakeup(multi_);
    }

    // --- worker thread ---
    void run() {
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
                curl_multi_remove_handle(multi_, it->second->easy);
                byHandle.erase(it->second->easy);
                transfers.erase(it);
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto h = byHandle.find(msg->easy_handle);
                if (h == byHandle.end()) continue;
                auto it = transfers.find(h->second);
                deliver(finish(*it->second, msg->data.result));
                curl_multi_remove_handle(multi_, msg->easy_handle);
                byHandle.erase(h);
                transfers.erase(it);
            }
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
        for (auto& [id, t] : transfers) curl_multi_remove_handle(multi_, t->easy);
    }

    std::unique_ptr<Transfer> start(const Job& j) {
        auto t = std::make_unique<Transfer>();
        t->id = j.id;
        t->easy = curl_easy_init();
        if (!t->easy) return nullptr;
        t->body = j.body;
        t->limit = limits_.maxBodyBytes;
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, j.url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // the size limit then counts decoded bytes
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent_.c_str());
        t->headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (j.post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        }
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) return nullptr;
        return t;
    }

    Result finish(Transfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (t.tooBig || code == CURLE_FILESIZE_EXCEEDED)
            return {t.id, status, "", fmt::format("response body exceeds {} bytes", limits_.maxBodyBytes)};
        if (code != CURLE_OK)
            return {t.id, status, "", t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(code))};
        std::string error = status >= 400 ? fmt::format("HTTP error {}", status) : "";
        return {t.id, status, std::move(t.response), std::move(error)};
    }

    void deliver(Result r) {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(r));
    }

    HttpLimits limits_;
    const std::string userAgent_;
    CURLM* multi_ = nullptr;
    std::thread worker_;

    // Shared with the worker.
    std::mutex mutex_;
    std::vector<Job> incoming_;
    std::vector<std::uint64_t> cancels_;
    std::vector<Result> results_;
    bool stop_ = false;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(HttpLimits limits, std::string userAgent) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::make_unique<CurlHttpClient>(limits, std::move(userAgent));
}

}  // namespace platform
