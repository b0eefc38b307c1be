#include "stats/ReportWriter.h"

#include <algorithm>

namespace stats {

ReportWriter::ReportWriter(Store& store, std::size_t maxBatch)
    : store_(store),
      maxBatch_(std::max<std::size_t>(1, maxBatch)),
      ackThread_([this] { acknowledge(); }),
      thread_([this] { loop(); }) {}

ReportWriter::~ReportWriter() { stop(); }

void ReportWriter::answer(const AnswerReport& report, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            answers_.push_back(report);
            answerDone_.push_back(std::move(done));
            wake_.notify_one();
            return;
        }
    }
    done("the service is stopping");
}

void ReportWriter::suggestion(Suggestion suggestion, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            suggestions_.push_back(std::move(suggestion));
            suggestionDone_.push_back(std::move(done));
            wake_.notify_one();
            return;
        }
    }
    done("the service is stopping");
}

void ReportWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    if (ackThread_.joinable() && ackThread_.get_id() != std::this_thread::get_id()) ackThread_.join();
}

void ReportWriter::acknowledge() {
    std::vector<std::pair<std::vector<Done>, std::string>> batches;
    while (true) {
        {
            std::unique_lock lock(ackMutex_);
            ackWake_.wait(lock, [&] { return writerDone_ || !acks_.empty(); });
            if (acks_.empty()) return;  // the writer has stopped and everything is acknowledged
            batches.swap(acks_);
        }
        for (auto& [done, error] : batches)
            for (auto& d : done) d(error);
        batches.clear();
    }
}

// No waiting for a batch to fill: whatever queued up during the last commit is the next
// batch, so a lone report is committed at once and a crowd shares each commit.
void ReportWriter::loop() {
    std::vector<AnswerReport> answers;
    std::vector<Done> answerDone;
    std::vector<Suggestion> suggestions;
    std::vector<Done> suggestionDone;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !answers_.empty() || !suggestions_.empty(); });
            if (answers_.empty() && suggestions_.empty()) {  // stopping, and all committed
                std::lock_guard ackLock(ackMutex_);
                writerDone_ = true;
                ackWake_.notify_one();
                return;
            }
            auto take = [&](auto& from, auto& to, auto& fromDone, auto& toDone) {
                std::size_t n = std::min(from.size(), maxBatch_);
                to.assign(std::make_move_iterator(from.begin()), std::make_move_iterator(from.begin() + n));
                toDone.assign(std::make_move_iterator(fromDone.begin()),
                              std::make_move_iterator(fromDone.begin() + n));
                from.erase(from.begin(), from.begin() + n);
                fromDone.erase(fromDone.begin(), fromDone.begin() + n);
            };
            take(answers_, answers, answerDone_, answerDone);
            take(suggestions_, suggestions, suggestionDone_, suggestionDone);
        }
        std::string error;
        try {
            store_.commit(answers, suggestions);
            ++generation_;
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "store error";
        }
        std::vector<Done> done = std::move(answerDone);
        done.insert(done.end(), std::make_move_iterator(suggestionDone.begin()),
                    std::make_move_iterator(suggestionDone.end()));
        answerDone.clear();
        suggestionDone.clear();
        {
            std::lock_guard ackLock(ackMutex_);
            acks_.emplace_back(std::move(done), error);
            ackWake_.notify_one();
        }
    }
}

}  // namespace stats
