// @file What every backend's HTTP client keeps alike: the requests in flight by id, the owning
// scene, the refused address, completion and cancellation. A backend moves the bytes only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Http.h"

namespace platform {

// A backend's destructor calls cancelAll() itself: by the base's, its transfers are gone.
class HttpClientBase : public HttpClient {
public:
    std::shared_ptr<HttpRequest> get(const std::string& url) final;
    std::shared_ptr<HttpRequest> postForm(const std::string& url, const FormFields& fields) final;
    void cancelScene(int sceneBuildIndex) final;
    void cancelAll() final;
    void setCurrentScene(int sceneBuildIndex) final { currentScene_ = sceneBuildIndex; }
    std::size_t inFlight() const final { return active_.size(); }

protected:
    using RequestId = std::uint64_t;

    // How a transfer ended, as the backend saw it.
    struct Result {
        RequestId id;
        long status;
        std::string text;
        std::string error;
    };

    // Starts the transfer of a request now in flight as `id`. Empty when started; otherwise why
    // not, and the request is done at once with that error.
    virtual std::string startTransfer(RequestId id, const std::string& url, bool post, std::string body) = 0;
    // The requests just cancelled: their transfers are dropped, and whatever they still deliver
    // is not awaited.
    virtual void stopTransfers(const std::vector<RequestId>& ids) = 0;

    // Main thread, from poll(): completes the request of a result; one cancelled meanwhile is
    // passed over.
    void complete(Result& result);

private:
    std::shared_ptr<HttpRequest> issue(const std::string& url, bool post, std::string body);
    template <class Pred>
    void cancelWhere(Pred pred);

    std::map<RequestId, std::shared_ptr<HttpRequest>> active_;
    RequestId nextId_ = 1;
    int currentScene_ = -1;
};

}  // namespace platform
