// @file HTTP client: GET and URL-encoded form POST, polled each frame, awaited by routines.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Routine.h"

namespace platform {

using FormFields = std::vector<std::pair<std::string, std::string>>;

class HttpClient;

// One request. isDone() turns true on the main thread, during HttpClient::poll().
class HttpRequest : public AsyncOperation {
public:
    // Only an HttpClient fills in and completes a request.
    class ClientKey {
        ClientKey() = default;
        friend class HttpClient;
    };

    bool isDone() const override { return done_; }
    // Body of the response (also for error statuses).
    const std::string& text() const { return text_; }
    long status() const { return status_; }
    // Empty on success; set for transport failures, error statuses and cancellation.
    const std::string& error() const { return error_; }
    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    const std::string& body() const { return body_; }
    // Build index of the scene that issued it; cancelled when that scene unloads.
    int ownerScene() const { return ownerScene_; }

    void describe(ClientKey, std::string url, std::string method, std::string body, int ownerScene) {
        url_ = std::move(url);
        method_ = std::move(method);
        body_ = std::move(body);
        ownerScene_ = ownerScene;
    }
    void finish(ClientKey, long status, std::string text, std::string error) {
        status_ = status;
        text_ = std::move(text);
        error_ = std::move(error);
        done_ = true;
    }

private:
    std::string url_;
    std::string method_;
    std::string body_;
    int ownerScene_ = -1;
    bool done_ = false;
    long status_ = 0;
    std::string text_;
    std::string error_;
};

// Empty when the address is an http or https one with a host, which every backend may fetch;
// otherwise why not. Both backends refuse other addresses when the request is made.
std::string httpAddressProblem(const std::string& url);

// application/x-www-form-urlencoded body, fields in the given order, UTF-8 percent-encoded.
std::string encodeForm(const FormFields& fields);

struct HttpLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // An address that cannot be parsed yields a request that is already done, with an error.
    virtual std::shared_ptr<HttpRequest> get(const std::string& url) = 0;
    virtual std::shared_ptr<HttpRequest> postForm(const std::string& url, const FormFields& fields) = 0;
    // Main thread, once per frame: completes finished requests.
    virtual void poll() = 0;
    // Ends (with the error "cancelled") every request issued while the given scene was active.
    virtual void cancelScene(int sceneBuildIndex) = 0;
    virtual void cancelAll() = 0;
    virtual void setCurrentScene(int sceneBuildIndex) = 0;
    // Requests issued and not yet completed by poll().
    virtual std::size_t inFlight() const = 0;

protected:
    static HttpRequest::ClientKey key() { return {}; }
};

// The backend's client: libcurl on a worker thread on the desktop, the browser's fetch on the web.
// userAgent: the product and version the requests name (a page's requests carry the browser's).
std::unique_ptr<HttpClient> makeHttpClient(HttpLimits limits = {}, std::string userAgent = "app");
// The desktop backend's client, by name (its tests and benchmarks). It opens libcurl (the shared
// object `library`) when the first request comes; where that fails, every request ends with an error.
std::unique_ptr<HttpClient> makeCurlHttpClient(HttpLimits limits = {}, std::string userAgent = "app",
                                               std::string library = "libcurl.so.4");

}  // namespace platform
