#include "Support.h"

#include <pqxx/pqxx>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>

#include <unistd.h>

#include <fmt/format.h>

namespace stats::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / fmt::format("tq-stats-test-{}-{:x}", ::getpid(), rd());
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string testDataFile(const std::string& name) { return std::string(TQ_STATS_TEST_DATA_DIR) + "/" + name; }

namespace {

PgCluster readInfo(const std::string& file) {
    PgCluster c;
    std::ifstream in(file);
    if (!in) {
        c.unavailable = "PostgreSQL cluster info file " + file + " missing";
        return c;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("conninfo=")) c.conninfo = line.substr(9);
        if (line.starts_with("unavailable=")) c.unavailable = "PostgreSQL unavailable: " + line.substr(12);
    }
    if (c.conninfo.empty() && c.unavailable.empty()) c.unavailable = "PostgreSQL cluster info file " + file + " empty";
    return c;
}

std::string ownClusterInfo;

void stopOwnCluster() {
    std::string cmd = fmt::format("bash '{}/scripts/pg-test-server' stop '{}' >/dev/null 2>&1", TQ_SOURCE_DIR,
                                  ownClusterInfo);
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not stop the test PostgreSQL cluster\n");
}

}  // namespace

const PgCluster& pgCluster() {
    static const PgCluster cluster = [] {
        // Under ctest a fixture has started one cluster for all tests; run alone, start our own.
        if (const char* file = std::getenv("TQ_PG_INFO")) return readInfo(file);
        ownClusterInfo = (fs::temp_directory_path() / fmt::format("tq-stats-pg-{}.info", ::getpid())).string();
        std::string cmd = fmt::format("bash '{}/scripts/pg-test-server' start '{}' >/dev/null", TQ_SOURCE_DIR,
                                      ownClusterInfo);
        if (std::system(cmd.c_str()) != 0) return PgCluster{{}, "scripts/pg-test-server failed to run"};
        std::atexit(stopOwnCluster);
        return readInfo(ownClusterInfo);
    }();
    return cluster;
}

StoreHandle::StoreHandle(std::string backend) : backend_(std::move(backend)) {
    if (backend_ == "sqlite") {
        dir_ = std::make_unique<TempDir>();
        address_ = "sqlite:" + (dir_->path() / "stats.db").string();
        return;
    }
    const PgCluster& pg = pgCluster();
    if (!pg.unavailable.empty()) {
        skip_ = pg.unavailable;
        return;
    }
    static std::atomic<int> counter{0};
    std::random_device rd;
    database_ = fmt::format("tq_test_{}_{}_{:x}", ::getpid(), counter++, rd() & 0xffff);
    try {
        pqxx::connection admin(pg.conninfo);
        pqxx::nontransaction tx(admin);
        tx.exec("CREATE DATABASE " + database_);
    } catch (const std::exception& e) {
        skip_ = std::string("PostgreSQL test database could not be created: ") + e.what();
        database_.clear();
        return;
    }
    address_ = "postgres:" + pg.conninfo + " dbname=" + database_;
}

StoreHandle::~StoreHandle() {
    if (database_.empty()) return;
    try {
        pqxx::connection admin(pgCluster().conninfo);
        pqxx::nontransaction tx(admin);
        tx.exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dropping %s: %s\n", database_.c_str(), e.what());
    }
}

std::unique_ptr<Store> StoreHandle::open(int connections) const { return openStore(address_, connections); }

RunningService::RunningService(Store& store, ServiceOptions options) : service_(store, options) {
    port_ = service_.bind("127.0.0.1", 0);
    if (port_ <= 0) throw std::runtime_error("test service could not bind");
    thread_ = std::thread([this] { service_.run(); });
    for (int i = 0; i < 5000 && !service_.isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RunningService::~RunningService() {
    service_.stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace stats::test
