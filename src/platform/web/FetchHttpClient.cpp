// @file The web backend's HTTP client: the browser's fetch through emscripten_fetch, with the
// desktop client's limits and rules. Everything runs on the main thread: the browser calls back
// between frames, and the calls only park their result until the frame's poll() delivers it.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "platform/services/HttpClientBase.h"
#include "platform/services/Log.h"

namespace platform {

namespace {

class FetchHttpClient;

struct Transfer {
    FetchHttpClient* owner = nullptr;
    std::uint64_t id = 0;
    emscripten_fetch_t* fetch = nullptr;
    double started = 0;
    std::string body;  // must outlive the fetch: the browser reads it when it sends
};

class FetchHttpClient final : public HttpClientBase {
public:
    explicit FetchHttpClient(HttpLimits limits) : limits_(limits) {}
    ~FetchHttpClient() override { cancelAll(); }

    void poll() override {
        // The browser has no connect timeout of its own: a request that has not seen the
        // answer's headers in time is given up here.
        const double now = emscripten_get_now();
        for (auto& [id, t] : transfers_) {
            if (!t->fetch) continue;
            if (t->fetch->readyState < 2 && now - t->started > static_cast<double>(limits_.connectTimeoutMs))
                abort(*t, fmt::format("connection timed out after {} ms", limits_.connectTimeoutMs));
        }
        std::vector<Result> done;
        done.swap(results_);
        for (auto& r : done) {
            transfers_.erase(r.id);
            complete(r);
        }
    }

private:
    std::string startTransfer(RequestId id, const std::string& url, bool post, std::string body) override {
        auto t = std::make_unique<Transfer>();
        t->owner = this;
        t->id = id;
        t->body = std::move(body);
        t->started = emscripten_get_now();

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, post ? "POST" : "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(limits_.totalTimeoutMs);
        attr.userData = t.get();
        attr.onsuccess = &onDone;
        attr.onerror = &onDone;
        attr.onprogress = &onProgress;
        static const char* const kFormHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
        if (post) {
            attr.requestHeaders = kFormHeaders;
            attr.requestData = t->body.data();
            attr.requestDataSize = t->body.size();
        }
        Transfer* raw = t.get();
        transfers_.emplace(id, std::move(t));
        raw->fetch = emscripten_fetch(&attr, url.c_str());
        // Completes at the next poll, like any failed transfer.
        if (!raw->fetch) results_.push_back(Result{id, 0, "", "could not start the request"});
        return {};
    }

    static void onProgress(emscripten_fetch_t* f) {
        auto* t = static_cast<Transfer*>(f->userData);
        if (!t || !t->fetch) return;
        const auto limit = static_cast<unsigned long long>(t->owner->limits_.maxBodyBytes);
        if (f->totalBytes > limit || f->dataOffset + f->numBytes > limit)
            t->owner->abort(*t, fmt::format("response body exceeds {} bytes", t->owner->limits_.maxBodyBytes));
    }

    static void onDone(emscripten_fetch_t* f) {
        auto* t = static_cast<Transfer*>(f->userData);
        if (!t || !t->fetch) return;  // already given up
        FetchHttpClient& self = *t->owner;
        const long status = f->status;
        Result r{t->id, status, "", ""};
        if (f->numBytes > self.limits_.maxBodyBytes) {
            r.error = fmt::format("response body exceeds {} bytes", self.limits_.maxBodyBytes);
        } else if (status == 0) {
            // The browser tells no more than this: no answer, refused, blocked or timed out.
            r.error = f->statusText[0] ? std::string(f->statusText) : std::string("no answer from the server");
        } else {
            r.text.assign(f->data, static_cast<std::size_t>(f->numBytes));
            if (status >= 400) r.error = fmt::format("HTTP error {}", status);
        }
        t->fetch = nullptr;
        emscripten_fetch_close(f);
        self.results_.push_back(std::move(r));
    }

    // Stops the browser's transfer; the request completes with the error at the next poll.
    void abort(Transfer& t, std::string why) {
        if (!t.fetch) return;
        emscripten_fetch_t* f = t.fetch;
        t.fetch = nullptr;
        f->userData = nullptr;
        emscripten_fetch_close(f);  // aborts a transfer still running
        results_.push_back(Result{t.id, 0, "", std::move(why)});
    }

    void stopTransfers(const std::vector<RequestId>& ids) override {
        for (RequestId id : ids) {
            auto tr = transfers_.find(id);
            if (tr == transfers_.end()) continue;
            if (emscripten_fetch_t* f = tr->second->fetch) {
                f->userData = nullptr;
                emscripten_fetch_close(f);
            }
            transfers_.erase(tr);
        }
    }

    HttpLimits limits_;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    std::vector<Result> results_;
};

}  // namespace

// The browser names itself in its requests; a page may not set the User-Agent header.
std::unique_ptr<HttpClient> makeHttpClient(HttpLimits limits, std::string /*userAgent*/) {
    return std::make_unique<FetchHttpClient>(limits);
}

}  // namespace platform
