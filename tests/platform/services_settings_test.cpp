#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/services/SettingsStore.h"
#include "services_support.h"

using platform::SettingsStore;
using tqtest::LogRecorder;
using tqtest::TempDir;

namespace {

// Rows of the raw table as "key|typeof(value)|value", read with a plain sqlite3 connection.
std::vector<std::string> rawRows(const std::filesystem::path& db) {
    sqlite3* h = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(db.string().c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT key, typeof(value), value FROM settings ORDER BY key", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "|" +
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + "|" +
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return rows;
}

void rawExec(const std::filesystem::path& db, const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.string().c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

[[noreturn]] void dieNow() {
    kill(getpid(), SIGKILL);
    _exit(0);
}

// Runs body in a child process, which must end by dieNow() as a crashed game would.
void inKilledChild(const std::function<void()>& body) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

struct StoreKind {
    const char* name;
    bool persistent;
    friend std::ostream& operator<<(std::ostream& o, const StoreKind& k) { return o << k.name; }
};

class SettingsStoreBoth : public ::testing::TestWithParam<StoreKind> {
protected:
    std::unique_ptr<SettingsStore> open() {
        return GetParam().persistent ? platform::openSqliteSettingsStore(dir.path())
                                     : platform::makeMemorySettingsStore();
    }
    TempDir dir;
};

}  // namespace

TEST_P(SettingsStoreBoth, ReadsBackWritesAtOnceWithKindsKeptApart) {
    auto s = open();
    EXPECT_FALSE(s->hasKey("SOUND"));
    EXPECT_EQ(s->getInt("SOUND", 7), 7);
    s->setInt("SOUND", 1);
    s->setInt("MIN", INT32_MIN);
    s->setString("LANGUAGE", "Russian");
    s->setString("Empty", "");
    s->setString("Unicode", "Привет, «мир»");
    EXPECT_TRUE(s->hasKey("SOUND"));
    EXPECT_EQ(s->getInt("SOUND"), 1);
    EXPECT_EQ(s->getInt("MIN"), INT32_MIN);
    EXPECT_EQ(s->getString("LANGUAGE"), "Russian");
    EXPECT_TRUE(s->hasKey("Empty"));
    EXPECT_EQ(s->getString("Unicode"), "Привет, «мир»");
    // Asking for the other kind gives the fallback, not a conversion.
    EXPECT_EQ(s->getInt("LANGUAGE", -1), -1);
    EXPECT_EQ(s->getString("SOUND", "none"), "none");
    // A key may change kind.
    s->setString("SOUND", "on");
    EXPECT_EQ(s->getString("SOUND"), "on");
    s->deleteKey("SOUND");
    EXPECT_FALSE(s->hasKey("SOUND"));
}

TEST(SqliteSettingsStore, ReopenShowsCommittedAndDestructorCommits) {
    TempDir dir;
    auto open = [&] { return platform::openSqliteSettingsStore(dir.path()); };
    {
        auto s = open();
        s->setInt("A", 1);
        s->setString("B", "two");
        s->setInt("Gone", 5);
        s->commit();
        s->deleteKey("Gone");
        s->setInt("A", 10);  // no commit: the destructor commits
    }
    auto s = open();
    EXPECT_EQ(s->getInt("A"), 10);
    EXPECT_EQ(s->getString("B"), "two");
    EXPECT_FALSE(s->hasKey("Gone"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsStoreBoth,
                         ::testing::Values(StoreKind{"Memory", false}, StoreKind{"Sqlite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, StoresIntegerAndTextSqliteTypesInWalWithNormalSync) {
    TempDir dir;
    auto s = platform::openSqliteSettingsStore(dir.path());
    EXPECT_EQ(s->journalMode(), "wal");
    EXPECT_EQ(s->synchronousLevel(), 1);  // NORMAL
    s->setInt("SOUND", 1);
    s->setString("LANGUAGE", "English");
    s->setString("Digits", "42");  // a text of digits stays a text
    s->commit();
    EXPECT_EQ(rawRows(dir.path() / "settings.db"),
              (std::vector<std::string>{"Digits|text|42", "LANGUAGE|text|English", "SOUND|integer|1"}));
}

TEST(SqliteSettingsStore, KilledProcessKeepsExactlyTheCommittedWrites) {
    TempDir dir;
    inKilledChild([&] {
        auto s = platform::openSqliteSettingsStore(dir.path());
        s->setInt("Committed", 1);
        s->setString("CommittedText", "yes");
        s->commit();
        s->setInt("Committed", 2);
        s->setInt("Uncommitted", 3);
        dieNow();  // with the store still open: no destructor gets to commit
    });
    auto s = platform::openSqliteSettingsStore(dir.path());
    EXPECT_EQ(s->getInt("Committed"), 1);
    EXPECT_EQ(s->getString("CommittedText"), "yes");
    EXPECT_FALSE(s->hasKey("Uncommitted"));
}

TEST(SqliteSettingsStore, KillDuringCommitsLeavesOneWholeBatch) {
    TempDir dir;
    constexpr int kKeys = 400;
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto s = platform::openSqliteSettingsStore(dir.path());
        for (int batch = 1;; ++batch) {
            for (int k = 0; k < kKeys; ++k) s->setInt("k" + std::to_string(k), batch);
            s->commit();
            if (batch == 3) (void)!write(pipeFd[1], "x", 1);  // a few batches are surely on disk
        }
    }
    char c;
    ASSERT_EQ(read(pipeFd[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFd[0]);
    close(pipeFd[1]);

    auto s = platform::openSqliteSettingsStore(dir.path());
    int batch = s->getInt("k0", -1);
    EXPECT_GE(batch, 3);
    for (int k = 0; k < kKeys; ++k) ASSERT_EQ(s->getInt("k" + std::to_string(k), -1), batch) << "key k" << k;
}

TEST(SqliteSettingsStore, GarbageFileIsMovedAsideAndAFreshStoreWorks) {
    TempDir dir;
    const std::string garbage = "this is not a database, just some bytes \x01\x02\x03";
    dir.write("settings.db", garbage);
    LogRecorder log;
    {
        auto s = platform::openSqliteSettingsStore(dir.path());
        EXPECT_TRUE(log.errorContains("cannot be read"));
        EXPECT_TRUE(log.errorContains("moved aside"));
        EXPECT_FALSE(s->hasKey("anything"));
        s->setInt("After", 5);
        s->commit();
    }
    int asideFiles = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename().string().rfind("settings.db.bad-", 0) != 0) continue;
        ++asideFiles;
        std::ifstream in(e.path(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    }
    EXPECT_EQ(asideFiles, 1);
    EXPECT_EQ(platform::openSqliteSettingsStore(dir.path())->getInt("After"), 5);
}

TEST(SqliteSettingsStore, ForeignValuesAreSkippedAndTheRestLoads) {
    TempDir dir;
    platform::openSqliteSettingsStore(dir.path());  // creates the table
    rawExec(dir.path() / "settings.db",
            "INSERT INTO settings VALUES('Real', 1.5), ('Blob', x'00ff'), ('Null', NULL), "
            "('Huge', 5000000000), ('Fine', 9), ('Text', 'ok')");
    LogRecorder log;
    auto s = platform::openSqliteSettingsStore(dir.path());
    for (const char* k : {"Real", "Blob", "Null", "Huge"}) EXPECT_FALSE(s->hasKey(k)) << k;
    EXPECT_EQ(s->getInt("Fine"), 9);
    EXPECT_EQ(s->getString("Text"), "ok");
    EXPECT_TRUE(log.errorContains("outside 32 bits"));
}

TEST(SqliteSettingsStore, UnusableDirectoryFallsBackToMemoryWithoutCrashing) {
    TempDir dir;
    dir.write("not-a-dir", "file in the way");
    LogRecorder log;
    auto s = platform::openSqliteSettingsStore(dir.path() / "not-a-dir");
    EXPECT_FALSE(log.errors().empty());
    s->setInt("A", 1);
    s->commit();
    s->checkpoint();
    EXPECT_EQ(s->getInt("A"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "not-a-dir"));  // nothing of the user's moved
}
