// @file The store for a deployment that outgrows one machine: PostgreSQL through a small pool.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stats/Store.h"

namespace stats {

class PostgresStore final : public Store {
public:
    // Opens every pooled connection at once, so a wrong address fails at start-up.
    PostgresStore(std::string conninfo, int connections);
    ~PostgresStore() override;

    void recordAnswer(int id, int tries) override;
    std::vector<TitleCounts> counts(int titleCount) override;
    void addSuggestion(const Suggestion& suggestion) override;
    void commit(const std::vector<AnswerReport>& answers, const std::vector<Suggestion>& suggestions) override;
    bool shared() const override { return true; }
    std::vector<Suggestion> suggestions() override;
    std::string describe() const override;

private:
    class Lease;
    struct Connection;
    std::unique_ptr<Connection> connect();
    template <typename F>
    auto run(const char* what, F&& f);

    std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable available_;
    // A null slot is a connection that broke; the next lease reconnects it.
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace stats
