// Test fixtures shared by the statistics service's tests: a store per backend, a running service.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "stats/StatsService.h"
#include "stats/Store.h"

namespace stats::test {

// A fresh temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The throw-away PostgreSQL cluster: its connection string, or why there is none.
struct PgCluster {
    std::string conninfo;
    std::string unavailable;
};
const PgCluster& pgCluster();

// One empty store of a backend ("sqlite" or "postgres") that can be reopened, as after a restart.
class StoreHandle {
public:
    explicit StoreHandle(std::string backend);
    ~StoreHandle();
    // Empty when the backend can be used; otherwise the reason to skip.
    const std::string& skipReason() const { return skip_; }
    std::unique_ptr<Store> open(int connections = 4) const;
    const std::string& storeAddress() const { return address_; }

private:
    std::string backend_;
    std::string address_;
    std::string skip_;
    std::string database_;
    std::unique_ptr<TempDir> dir_;
};

// The service on a free loopback port, served from a thread until destroyed.
class RunningService {
public:
    RunningService(Store& store, ServiceOptions options);
    ~RunningService();
    int port() const { return port_; }
    StatsService& service() { return service_; }

private:
    StatsService service_;
    int port_ = -1;
    std::thread thread_;
};

std::string testDataFile(const std::string& name);

// Parameterised over both backends; SetUp skips when the backend cannot be had.
class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        handle_ = std::make_unique<StoreHandle>(GetParam());
        if (!handle_->skipReason().empty()) GTEST_SKIP() << handle_->skipReason();
    }
    std::unique_ptr<StoreHandle> handle_;
};

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace stats::test
