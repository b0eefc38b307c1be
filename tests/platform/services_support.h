// Helpers shared by the service tests: a scratch directory and a log recorder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/Log.h"

namespace tqtest {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tq-services-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << content;
    }

private:
    std::filesystem::path path_;
};

class LogRecorder {
public:
    LogRecorder()
        : observer_([this](platform::log::Level l, std::string_view t) {
              std::lock_guard lock(m_);
              (l == platform::log::Level::Error ? errors_ : infos_).emplace_back(t);
          }) {}
    std::vector<std::string> errors() const {
        std::lock_guard lock(m_);
        return errors_;
    }
    bool errorContains(const std::string& part) const {
        for (auto& e : errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> errors_, infos_;
    platform::log::Observer observer_;  // last: it ends first, before what it fills
};

}  // namespace tqtest
