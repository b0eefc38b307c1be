// @file The one writer: reports from every connection committed together, each acknowledged after its commit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stats/Store.h"

namespace stats {

class ReportWriter {
public:
    // Called on the acknowledging thread once the report is stored (error empty) or not (why).
    using Done = std::function<void(const std::string& error)>;

    // At most `maxBatch` reports go into one transaction.
    explicit ReportWriter(Store& store, std::size_t maxBatch = 4096);
    // Commits what is queued, then stops.
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    void answer(const AnswerReport& report, Done done);
    void suggestion(Suggestion suggestion, Done done);
    // Commits what is queued; later reports are refused at once.
    void stop();

    // Goes up after every commit that stored something.
    std::uint64_t generation() const { return generation_; }

private:
    void loop();

    Store& store_;
    const std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<AnswerReport> answers_;
    std::vector<Done> answerDone_;
    std::vector<Suggestion> suggestions_;
    std::vector<Done> suggestionDone_;
    std::atomic<std::uint64_t> generation_{0};
    // Acknowledgements go out on a thread of their own: waking each connection costs a few
    // microseconds, and the writer starts the next commit meanwhile.
    void acknowledge();
    std::mutex ackMutex_;
    std::condition_variable ackWake_;
    std::vector<std::pair<std::vector<Done>, std::string>> acks_;
    bool writerDone_ = false;
    std::thread ackThread_;
    std::thread thread_;
};

}  // namespace stats
