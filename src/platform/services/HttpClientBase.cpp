#include "platform/services/HttpClientBase.h"

#include <fmt/format.h>

namespace platform {

std::shared_ptr<HttpRequest> HttpClientBase::get(const std::string& url) { return issue(url, false, {}); }

std::shared_ptr<HttpRequest> HttpClientBase::postForm(const std::string& url, const FormFields& fields) {
    return issue(url, true, encodeForm(fields));
}

void HttpClientBase::cancelScene(int sceneBuildIndex) {
    cancelWhere([&](const HttpRequest& r) { return r.ownerScene() == sceneBuildIndex; });
}

void HttpClientBase::cancelAll() {
    cancelWhere([](const HttpRequest&) { return true; });
}

void HttpClientBase::complete(Result& r) {
    auto it = active_.find(r.id);
    if (it == active_.end()) return;  // cancelled meanwhile
    auto req = std::move(it->second);
    active_.erase(it);
    req->finish(key(), r.status, std::move(r.text), std::move(r.error));
}

std::shared_ptr<HttpRequest> HttpClientBase::issue(const std::string& url, bool post, std::string body) {
    auto req = std::make_shared<HttpRequest>();
    req->describe(key(), url, post ? "POST" : "GET", body, currentScene_);
    if (auto problem = httpAddressProblem(url); !problem.empty()) {
        req->finish(key(), 0, "", fmt::format("Cannot use the address \"{}\": {}", url, problem));
        return req;
    }
    const RequestId id = nextId_++;
    active_.emplace(id, req);
    if (auto refused = startTransfer(id, url, post, std::move(body)); !refused.empty()) {
        active_.erase(id);
        req->finish(key(), 0, "", std::move(refused));
    }
    return req;
}

template <class Pred>
void HttpClientBase::cancelWhere(Pred pred) {
    std::vector<RequestId> ids;
    for (auto it = active_.begin(); it != active_.end();) {
        if (!pred(*it->second)) {
            ++it;
            continue;
        }
        ids.push_back(it->first);
        it->second->finish(key(), 0, "", "cancelled");
        it = active_.erase(it);
    }
    if (!ids.empty()) stopTransfers(ids);
}

}  // namespace platform
