#include "Support.h"

#include <pqxx/pqxx>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/sinks/ostream_sink.h>

extern char** environ;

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

LogCapture::LogCapture() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
}

LogCapture::~LogCapture() { spdlog::set_default_logger(previous_); }

std::string LogCapture::text() {
    spdlog::default_logger()->flush();
    return out_.str();
}

int LogCapture::count(std::string_view part) {
    std::istringstream in(text());
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

pid_t spawnService(std::vector<std::string> args, const std::string& logFile, LogFile mode) {
    args.insert(args.begin(), TQ_STATS_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const int how = O_WRONLY | O_CREAT | (mode == LogFile::Append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_addopen(&files, 1, logFile.c_str(), how, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, TQ_STATS_BINARY, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

ServiceProcess::ServiceProcess(const std::string& storeAddress, std::vector<std::string> extraArgs,
                               const std::string& catalogue) {
    log_ = (dir_.path() / "serve.log").string();
    for (int attempt = 0; attempt < 3 && !up_; ++attempt) {
        port_ = freePort();
        std::vector<std::string> args{"serve", "--port", std::to_string(port_), "--store", storeAddress,
                                      "--catalogue", catalogue};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        pid_t pid = spawnService(std::move(args), log_, LogFile::Append);
        if (pid < 0) return;
        pid_ = pid;
        reaped_ = false;
        for (int i = 0; i < 400 && !up_; ++i) {
            int fd = raw::connectTo(port_);
            if (fd >= 0) {
                up_ = raw::sendAll(fd, "GET /statistics HTTP/1.1\r\nHost: t\r\n\r\n") &&
                      !raw::readResponses(fd, 1, 2000).empty();
                ::close(fd);
            }
            int status = 0;
            if (!up_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                break;  // it exited: the port was taken, most likely
            }
            if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGTERM);
        if (wait(20) < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
}

void ServiceProcess::kill(int signal) { ::kill(pid_, signal); }

int ServiceProcess::wait(int seconds) {
    if (reaped_) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string ServiceProcess::log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long ServiceProcess::peakKb() const {
    std::ifstream in(fmt::format("/proc/{}/status", pid_));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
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

namespace stats::test::raw {

int connectTo(int port, const std::string& from) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string Response::header(std::string_view name) const {
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        std::size_t end = head.find("\r\n", pos + 2);
        std::string_view line(head.data() + pos + 2, (end == std::string::npos ? head.size() : end) - pos - 2);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon == name.size() &&
            strncasecmp(line.data(), name.data(), name.size()) == 0) {
            std::string_view v = line.substr(colon + 1);
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            return std::string(v);
        }
        pos = end;
    }
    return {};
}

std::vector<Response> readResponses(int fd, std::size_t count, int timeoutMs) {
    std::vector<Response> out;
    std::string buf;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        // Whole responses first.
        while (out.size() < count) {
            std::size_t headEnd = buf.find("\r\n\r\n");
            if (headEnd == std::string::npos) break;
            Response r;
            r.head = buf.substr(0, headEnd);
            if (r.head.size() > 12) r.status = std::atoi(r.head.c_str() + 9);
            std::string length = r.header("Content-Length");
            std::size_t n = length.empty() ? 0 : std::stoul(length);
            if (buf.size() < headEnd + 4 + n) break;
            r.body = buf.substr(headEnd + 4, n);
            buf.erase(0, headEnd + 4 + n);
            out.push_back(std::move(r));
        }
        if (out.size() >= count) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char chunk[16384];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

bool closedWithin(int fd, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
}

}  // namespace stats::test::raw
