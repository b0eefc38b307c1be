// @file The persistent key-value settings store: 32-bit integers and texts, committed atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool hasKey(std::string_view key) const = 0;
    // Missing key, or a value of the other kind: the fallback.
    virtual std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const = 0;
    virtual std::string getString(std::string_view key, std::string_view fallback = "") const = 0;
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void deleteKey(std::string_view key) = 0;
    // Makes every write so far durable in one transaction.
    virtual void commit() = 0;
    // Full checkpoint: at quit and when the application goes to the background.
    virtual void checkpoint() {}

    // What the database connection runs with ("wal", 1 = NORMAL); empty / -1 for the memory store.
    virtual std::string journalMode() const { return {}; }
    virtual int synchronousLevel() const { return -1; }
};

// Kept in memory only: for unit tests.
std::unique_ptr<SettingsStore> makeMemorySettingsStore();

// settings.db in dataDir, table settings(key TEXT PRIMARY KEY, value). WAL, synchronous=NORMAL.
// A damaged file is moved aside and the rows that still read go into a fresh store; a store that reads but
// cannot be written (full disk, read-only folder, locked) is played from memory and saving is retried.
std::unique_ptr<SettingsStore> openSqliteSettingsStore(const std::filesystem::path& dataDir);

}  // namespace platform
