// The group commit: who commits, when each report is acknowledged, and what a steady writer
// leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Support.h"
#include "stats/ReportWriter.h"
#include "stats/SqliteStore.h"

namespace stats {
namespace {

using namespace std::chrono_literals;

// Records every commit and which thread made it; a closed gate holds each commit inside the
// store until the test opens it.
class GatedStore final : public Store {
public:
    GatedStore(bool quick, bool broken) : quick_(quick), broken_(broken) {}

    void commit(const std::vector<AnswerReport>& answers, const std::vector<Suggestion>&) override { enter(answers); }
    bool commitWithoutWaiting(const std::vector<AnswerReport>& answers, const std::vector<Suggestion>&) override {
        if (!quick_) return false;
        enter(answers);
        return true;
    }
    void recordAnswer(int id, int tries) override { enter({{id, tries}}); }
    std::vector<TitleCounts> counts(int) override { return {}; }
    void addSuggestion(const Suggestion&) override {}
    std::vector<Suggestion> suggestions() override { return {}; }
    std::string describe() const override { return "gated"; }

    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Until `n` commits have entered the store (held or not).
    bool waitEntered(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return entered_ >= n; });
    }
    bool stored(int id) {
        std::lock_guard lock(mutex_);
        for (const auto& c : commits_)
            if (std::any_of(c.begin(), c.end(), [&](const AnswerReport& a) { return a.id == id; })) return true;
        return false;
    }
    std::vector<std::vector<int>> commitIds() {
        std::lock_guard lock(mutex_);
        std::vector<std::vector<int>> out;
        for (const auto& c : commits_) {
            out.emplace_back();
            for (const auto& a : c) out.back().push_back(a.id);
        }
        return out;
    }
    std::vector<std::thread::id> committers() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    void enter(const std::vector<AnswerReport>& answers) {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        if (broken_) throw StoreError("disk full");
        commits_.push_back(answers);
        threads_.push_back(std::this_thread::get_id());
    }

    const bool quick_, broken_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int entered_ = 0;
    std::vector<std::vector<AnswerReport>> commits_;
    std::vector<std::thread::id> threads_;
};

// What each report's acknowledgement saw.
struct Ack {
    std::atomic<bool> done{false};
    std::string error;
    bool storedFirst = false;  // the store held the report when it was acknowledged
    std::thread::id thread;
};

ReportWriter::Done acknowledge(Ack& ack, GatedStore& store, int id) {
    return [&ack, &store, id](const std::string& error) {
        ack.error = error;
        ack.storedFirst = store.stored(id);
        ack.thread = std::this_thread::get_id();
        ack.done = true;
    };
}

bool waitDone(const Ack& ack) {
    for (int i = 0; i < 500 && !ack.done; ++i) std::this_thread::sleep_for(10ms);
    return ack.done;
}

struct LoneCase {
    const char* name;
    bool quick;   // the store commits without waiting when asked to
    bool broken;  // every commit throws
    bool onCallersThread;
    const char* error;
};

void PrintTo(const LoneCase& c, std::ostream* os) { *os << c.name; }

class LoneReport : public ::testing::TestWithParam<LoneCase> {};

// A quick store commits a lone report on the caller's thread, acknowledged before answer()
// returns; a store that must wait gets it committed on the writer thread; an error reaches
// the report either way.
TEST_P(LoneReport, IsAcknowledgedAfterItsCommitOnTheExpectedThread) {
    const LoneCase& c = GetParam();
    GatedStore store(c.quick, c.broken);
    ReportWriter writer(store);
    Ack ack;
    writer.answer({7, 1}, acknowledge(ack, store, 7));
    if (c.onCallersThread) {
        EXPECT_TRUE(ack.done) << "acknowledged only after answer() returned";
    }
    ASSERT_TRUE(waitDone(ack));
    EXPECT_EQ(ack.error, c.error);
    EXPECT_EQ(ack.storedFirst, !c.broken) << "acknowledged before it was stored";
    EXPECT_EQ(ack.thread == std::this_thread::get_id(), c.onCallersThread);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, LoneReport,
    ::testing::Values(LoneCase{"QuickStore", true, false, true, ""},
                      LoneCase{"StoreThatWaits", false, false, false, ""},
                      LoneCase{"QuickStoreFailing", true, true, true, "disk full"},
                      LoneCase{"StoreThatWaitsFailing", false, true, false, "disk full"}),
    [](const ::testing::TestParamInfo<LoneCase>& info) { return std::string(info.param.name); });

// While one caller's commit is held in the store, five more reports only queue: their callers
// return at once, none is acknowledged, and the writer thread commits all five together once
// the first commit is done, acknowledging each after that commit.
TEST(ReportWriterCrowd, ReportsQueuedDuringACommitShareTheNextAndWaitForIt) {
    GatedStore store(true, false);
    ReportWriter writer(store);
    store.close();
    Ack first;
    std::thread leader([&] { writer.answer({0, 1}, acknowledge(first, store, 0)); });
    ASSERT_TRUE(store.waitEntered(1));
    std::vector<Ack> queued(5);
    for (int i = 0; i < 5; ++i) writer.answer({i + 1, 1}, acknowledge(queued[static_cast<std::size_t>(i)], store, i + 1));
    std::this_thread::sleep_for(20ms);
    for (const Ack& a : queued) EXPECT_FALSE(a.done) << "acknowledged before any commit";
    EXPECT_FALSE(first.done);

    store.open();
    leader.join();
    ASSERT_TRUE(first.done);
    for (Ack& a : queued) {
        ASSERT_TRUE(waitDone(a));
        EXPECT_TRUE(a.storedFirst) << "acknowledged before it was stored";
        EXPECT_EQ(a.error, "");
    }
    EXPECT_EQ(store.commitIds(), (std::vector<std::vector<int>>{{0}, {1, 2, 3, 4, 5}}));
    auto threads = store.committers();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], first.thread);
    EXPECT_NE(threads[1], first.thread);
    EXPECT_NE(threads[1], std::this_thread::get_id());

    // The crowd gone, the next lone report is the caller's own again.
    bool callersOwn = false;
    for (int i = 0; i < 100 && !callersOwn; ++i) {
        Ack probe;
        writer.answer({9, 1}, acknowledge(probe, store, 9));
        ASSERT_TRUE(waitDone(probe));
        callersOwn = probe.thread == std::this_thread::get_id();
        if (!callersOwn) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(callersOwn) << "after the crowd, lone reports still went through the writer thread";
}

TEST(ReportWriterCrowd, StopCommitsWhatIsQueuedThenRefusesAtOnce) {
    GatedStore store(true, false);
    ReportWriter writer(store);
    store.close();
    Ack first;
    std::thread leader([&] { writer.answer({0, 1}, acknowledge(first, store, 0)); });
    ASSERT_TRUE(store.waitEntered(1));
    std::vector<Ack> queued(3);
    for (int i = 0; i < 3; ++i) writer.answer({i + 1, 1}, acknowledge(queued[static_cast<std::size_t>(i)], store, i + 1));
    std::thread stopper([&] { writer.stop(); });
    std::this_thread::sleep_for(20ms);
    store.open();
    stopper.join();
    leader.join();
    for (const Ack& a : queued) {
        EXPECT_TRUE(a.done) << "stop() returned before a queued report was committed";
        EXPECT_TRUE(a.storedFirst);
    }
    Ack late;
    writer.answer({4, 1}, acknowledge(late, store, 4));
    EXPECT_TRUE(late.done);
    EXPECT_EQ(late.error, "the service is stopping");
    EXPECT_FALSE(store.stored(4));
}

// A writer that never pauses: the WAL must still start over now and then rather than grow
// with every commit.
TEST(SqliteWal, ASteadyWriterKeepsTheWalBounded) {
    test::TempDir dir;
    const auto path = dir.path() / "stats.db";
    constexpr int kWalPagesMax = 400;
    SqliteStore store(path.string(), kWalPagesMax);
    std::vector<AnswerReport> batch(8);
    std::uintmax_t largest = 0;
    // Far more pages than the bound: each commit rewrites a few of the table's pages.
    for (int commit = 0; commit < 4000; ++commit) {
        for (std::size_t k = 0; k < batch.size(); ++k)
            batch[k] = {static_cast<int>((commit * 131 + static_cast<int>(k) * 977) % 1000), 1 + commit % 3};
        store.commit(batch, {});
        std::error_code ec;
        largest = std::max(largest, std::filesystem::file_size(path.string() + "-wal", ec));
    }
    const std::uintmax_t pageBytes = 4096 + 24;
    EXPECT_LE(largest, 2 * kWalPagesMax * pageBytes) << "largest WAL " << largest / pageBytes << " pages";
    std::int64_t total = 0;
    for (const TitleCounts& row : store.counts(1000)) total += row.firstTry + row.secondTry + row.thirdTry;
    EXPECT_EQ(total, 4000 * 8);
}

}  // namespace
}  // namespace stats
