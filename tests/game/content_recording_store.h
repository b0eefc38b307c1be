// A settings store that remembers the order of writes and counts commits.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/SettingsStore.h"

namespace testing_support {

class RecordingStore : public platform::SettingsStore {
public:
    std::map<std::string, std::variant<std::int32_t, std::string>, std::less<>> values;
    std::vector<std::string> writes;  // keys in write order since the last clearLog()
    int commits = 0;

    bool hasKey(std::string_view key) const override { return values.find(key) != values.end(); }
    std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
        auto it = values.find(key);
        if (it == values.end() || !std::holds_alternative<std::int32_t>(it->second)) return fallback;
        return std::get<std::int32_t>(it->second);
    }
    std::string getString(std::string_view key, std::string_view fallback) const override {
        auto it = values.find(key);
        if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::string(fallback);
        return std::get<std::string>(it->second);
    }
    void setInt(std::string_view key, std::int32_t value) override {
        values[std::string(key)] = value;
        writes.emplace_back(key);
    }
    void setString(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
        writes.emplace_back(key);
    }
    void deleteKey(std::string_view key) override {
        if (auto it = values.find(key); it != values.end()) values.erase(it);
    }
    void commit() override { ++commits; }

    void clearLog() {
        writes.clear();
        commits = 0;
    }
};

}  // namespace testing_support
