// @file A list of handlers that widgets raise: clicks, value changes.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void add(Handler h) {
        if (h) handlers_.push_back(std::move(h));
    }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }

    // Iterates over a copy: a handler may add or clear handlers, or destroy the widget's object
    // (destruction is deferred to the end of the frame, so the copy stays valid).
    void invoke(Args... args) const {
        auto copy = handlers_;
        for (auto& h : copy) h(args...);
    }

private:
    std::vector<Handler> handlers_;
};

}  // namespace platform
