#include "platform/services/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <variant>

#include <fmt/chrono.h>

#include "platform/services/Log.h"

namespace platform {

namespace {

#ifdef __EMSCRIPTEN__
// The page's files are copied to the browser's storage whole, one file at a time: a single
// database file with no journal left between commits is always a whole commit there.
constexpr const char* kJournalMode = "delete";
#else
// WAL + NORMAL: no fsync per commit, and a killed game still finds the last whole commit.
constexpr const char* kJournalMode = "wal";
#endif

using Value = std::variant<std::int32_t, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// The in-memory part both stores share: reads are served from here, so writes are visible at once.
class MapStore : public SettingsStore {
public:
    bool hasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
    std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
        return fallback;
    }
    std::string getString(std::string_view key, std::string_view fallback) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::string(fallback);
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
        return std::string(fallback);
    }
    void setInt(std::string_view key, std::int32_t value) override { put(key, value); }
    void setString(std::string_view key, std::string_view value) override { put(key, std::string(value)); }
    void deleteKey(std::string_view key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return;
        values_.erase(it);
        markDirty(key);
    }
    void commit() override {}

protected:
    void put(std::string_view key, Value v) {
        auto it = values_.find(key);
        if (it == values_.end()) values_.emplace(std::string(key), std::move(v));
        else it->second = std::move(v);
        markDirty(key);
    }
    virtual void markDirty(std::string_view) {}

    ValueMap values_;
};

class SqliteStore final : public MapStore {
public:
    explicit SqliteStore(std::filesystem::path file) : file_(std::move(file)) {
        std::string problem;
        if (openAndLoad(problem)) return;
        log::errorf("Settings store {} cannot be read ({}); starting with an empty store", file_.string(), problem);
        closeDb();
        values_.clear();
        if (!moveAside()) {
            log::errorf("Settings store {} could not be moved aside; settings will not be saved this run",
                        file_.string());
            return;
        }
        if (!openAndLoad(problem)) {
            log::errorf("Settings store {} cannot be created ({}); settings will not be saved this run",
                        file_.string(), problem);
            closeDb();
            values_.clear();
        }
    }

    ~SqliteStore() override {
        commit();
        closeDb();
    }

    void commit() override {
        if (!db_ || dirty_.empty()) return;
        bool ok = exec("BEGIN IMMEDIATE");
        for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) ok = writeKey(*it);
        if (ok) ok = exec("COMMIT");
        if (!ok) {
            log::errorf("Settings store commit failed: {}; the changes stay pending", sqlite3_errmsg(db_));
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
        dirty_.clear();
    }

    void checkpoint() override {
        commit();
        if (!db_) return;
        int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        if (rc != SQLITE_OK) log::errorf("Settings store checkpoint failed: {}", sqlite3_errmsg(db_));
    }

    std::string journalMode() const override { return pragmaText("PRAGMA journal_mode"); }
    int synchronousLevel() const override {
        auto t = pragmaText("PRAGMA synchronous");
        return t.empty() ? -1 : std::stoi(t);
    }

private:
    void markDirty(std::string_view key) override { dirty_.emplace(key); }

    bool openAndLoad(std::string& problem) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        int rc = sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            return false;
        }
        // Another copy of the game holding the lock must not freeze this one for long.
        sqlite3_busy_timeout(db_, 1000);
        if (pragmaText(fmt::format("PRAGMA journal_mode={}", kJournalMode).c_str()) != kJournalMode) {
            problem = fmt::format("journal mode {} refused: {}", kJournalMode, sqlite3_errmsg(db_));
            return false;
        }
        if (!exec("PRAGMA synchronous=NORMAL") ||
            !exec("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value)")) {
            problem = sqlite3_errmsg(db_);
            return false;
        }
        if (!prepare(upsert_, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
            !prepare(remove_, "DELETE FROM settings WHERE key = ?1")) {
            problem = sqlite3_errmsg(db_);
            return false;
        }
        return load(problem);
    }

    bool load(std::string& problem) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr) != SQLITE_OK) {
            problem = sqlite3_errmsg(db_);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!k) continue;
            std::string key(k, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
            switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
                    log::errorf("Settings store: value of \"{}\" ({}) is outside 32 bits; ignored", key, v);
                    break;
                }
                values_[key] = static_cast<std::int32_t>(v);
                break;
            }
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                values_[key] = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
                break;
            }
            default:
                log::errorf("Settings store: value of \"{}\" is neither an integer nor a text; ignored", key);
            }
        }
        if (rc != SQLITE_DONE) problem = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

    bool writeKey(const std::string& key) {
        auto it = values_.find(key);
        sqlite3_stmt* st = it == values_.end() ? remove_ : upsert_;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != values_.end()) {
            if (auto* i = std::get_if<std::int32_t>(&it->second)) sqlite3_bind_int(st, 2, *i);
            else {
                const auto& s = std::get<std::string>(it->second);
                sqlite3_bind_text(st, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }

    bool moveAside() {
        auto stamp = fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::chrono::system_clock::to_time_t(
                                                        std::chrono::system_clock::now())));
        std::filesystem::path aside = file_;
        aside += ".bad-" + stamp;
        for (int n = 1; std::filesystem::exists(aside); ++n) {
            aside = file_;
            aside += fmt::format(".bad-{}-{}", stamp, n);
        }
        std::error_code ec;
        if (std::filesystem::exists(file_, ec)) {
            std::filesystem::rename(file_, aside, ec);
            if (ec) {
                log::errorf("Could not move {} aside: {}", file_.string(), ec.message());
                return false;
            }
        }
        // A stale log of the old file must not be replayed into the new one.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path side = file_;
            side += suffix;
            if (!std::filesystem::exists(side)) continue;
            std::filesystem::path sideAside = aside;
            sideAside += suffix;
            std::filesystem::rename(side, sideAside, ec);
            if (ec) std::filesystem::remove(side, ec);
        }
        log::errorf("Settings store moved aside to {}", aside.string());
        return true;
    }

    bool prepare(sqlite3_stmt*& st, const char* sql) {
        return sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK;
    }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::string pragmaText(const char* sql) const {
        if (!db_) return {};
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (t) out = t;
        }
        sqlite3_finalize(st);
        return out;
    }

    void closeDb() {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(remove_);
        upsert_ = remove_ = nullptr;
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::set<std::string, std::less<>> dirty_;
};

}  // namespace

std::unique_ptr<SettingsStore> makeMemorySettingsStore() { return std::make_unique<MapStore>(); }

std::unique_ptr<SettingsStore> openSqliteSettingsStore(const std::filesystem::path& dataDir) {
    return std::make_unique<SqliteStore>(dataDir / "settings.db");
}

}  // namespace platform
