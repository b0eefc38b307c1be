// Load on the statistics service over loopback, beside the bare HTTP layer (stats_bare) in the
// same run: POST /answer rate and latency, GET /statistics time at each catalogue size. Our
// own client: raw sockets, one kept-alive connection per client thread, every loop bounded.
//   stats_load --service BIN --bare BIN [--store sqlite:PATH|postgres:CONNSTRING]
//              [--clients N] [--seconds S] [--titles-list 1000,100000] [--threads N]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Args {
    std::string service, bare, store;
    int clients = 32;
    double seconds = 3;
    int threads = 4;
    std::vector<int> titleCounts{1000, 100000};
};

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

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One kept-alive connection; exchange() sends a request and reads one whole response.
class Conn {
public:
    explicit Conn(int port) : fd_(connectTo(port)) {}
    ~Conn() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Status, or 0 on a broken connection; `body` gets the body.
    int exchange(const std::string& request, std::string* body = nullptr) {
        for (std::size_t off = 0; off < request.size();) {
            ssize_t n = ::send(fd_, request.data() + off, request.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return 0;
            off += static_cast<std::size_t>(n);
        }
        return read(body);
    }
    int read(std::string* body) {
        while (true) {
            std::size_t headEnd = buf_.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::size_t cl = buf_.find("Content-Length: ");
                std::size_t length = cl < headEnd ? std::stoul(buf_.substr(cl + 16)) : 0;
                if (buf_.size() >= headEnd + 4 + length) {
                    int status = std::atoi(buf_.c_str() + 9);
                    if (body) body->assign(buf_, headEnd + 4, length);
                    buf_.erase(0, headEnd + 4 + length);
                    return status;
                }
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return 0;
            char chunk[65536];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return 0;
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buf_;
};

class Process {
public:
    Process(std::vector<std::string> args, const std::string& log) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawn(&pid_, args[0].c_str(), &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Process() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

bool waitUp(int port) {
    for (int i = 0; i < 400; ++i) {
        Conn c(port);
        if (c.ok() && c.exchange("GET /statistics HTTP/1.1\r\nHost: b\r\n\r\n") == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

struct Result {
    double rate = 0, p50 = 0, p99 = 0;  // requests/s, microseconds
    long failures = 0;
};

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// `clients` threads, each on its own connection, each making requests back to back.
template <typename MakeRequest>
Result load(int port, const Args& a, MakeRequest make) {
    std::atomic<bool> stop{false}, measuring{false};
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(a.clients));
    std::vector<long> failures(static_cast<std::size_t>(a.clients), 0);
    std::vector<std::thread> threads;
    for (int c = 0; c < a.clients; ++c) {
        threads.emplace_back([&, c] {
            Conn conn(port);
            auto& l = lat[static_cast<std::size_t>(c)];
            l.reserve(200000);
            for (long i = c; !stop; i += a.clients) {
                std::string req = make(i);
                auto t0 = Clock::now();
                int status = conn.ok() ? conn.exchange(req) : 0;
                auto us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
                if (status != 200) {
                    ++failures[static_cast<std::size_t>(c)];
                    if (status == 0) break;
                }
                if (measuring) l.push_back(us);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connections up, caches warm
    measuring = true;
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(a.seconds));
    measuring = false;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    for (auto& t : threads) t.join();
    std::vector<double> all;
    Result r;
    for (std::size_t c = 0; c < lat.size(); ++c) {
        all.insert(all.end(), lat[c].begin(), lat[c].end());
        r.failures += failures[c];
    }
    r.rate = static_cast<double>(all.size()) / seconds;
    r.p50 = percentile(all, 0.5);
    r.p99 = percentile(all, 0.99);
    return r;
}

std::string answerRequest(long i, int titles) {
    std::string body = fmt::format("id={}&tries={}", i % titles, 1 + i % 4);
    return fmt::format("POST /answer HTTP/1.1\r\nHost: b\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: {}\r\n\r\n{}",
                       body.size(), body);
}

void row(const char* what, const Result& service, const Result& bare, bool perTime) {
    // For downloads the goal is on time per request, for reports on the rate: both are the
    // service's rate over the bare layer's here, and its inverse for the time.
    double ratio = bare.rate > 0 ? service.rate / bare.rate : 0;
    std::printf("%-34s %10.0f/s  p50 %6.0f us  p99 %6.0f us | %10.0f/s  p50 %6.0f us  p99 %6.0f us | %s %.2f%s\n",
                what, service.rate, service.p50, service.p99, bare.rate, bare.p50, bare.p99,
                perTime ? "time x" : "rate x", perTime ? (ratio > 0 ? 1 / ratio : 0) : ratio,
                service.failures + bare.failures ? fmt::format("  ({} failures)", service.failures + bare.failures).c_str()
                                                 : "");
    std::fflush(stdout);
}

void writeCatalogue(const fs::path& path, int titles) {
    std::ofstream out(path);
    out << "{\"DataName\":\"Load\",\"Titles\":[";
    for (int i = 0; i < titles; ++i) out << (i ? "," : "") << "{\"id\":" << i << ",\"name_en\":\"Title " << i << "\"}";
    out << "]}";
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--service") a.service = v;
        else if (k == "--bare") a.bare = v;
        else if (k == "--store") a.store = v;
        else if (k == "--clients") a.clients = std::clamp(std::stoi(v), 1, 256);
        else if (k == "--seconds") a.seconds = std::clamp(std::stod(v), 0.5, 60.0);
        else if (k == "--threads") a.threads = std::clamp(std::stoi(v), 1, 64);
        else if (k == "--titles-list") {
            a.titleCounts.clear();
            for (std::size_t p = 0; p < v.size();) {
                std::size_t c = v.find(',', p);
                a.titleCounts.push_back(std::clamp(std::stoi(v.substr(p, c - p)), 1, 1000000));
                p = c == std::string::npos ? v.size() : c + 1;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (a.service.empty() || a.bare.empty()) {
        std::fprintf(stderr, "stats_load needs --service and --bare\n");
        return 2;
    }
    fs::path tmp = fs::temp_directory_path() / fmt::format("tq-stats-load-{}", ::getpid());
    fs::create_directories(tmp);
    if (a.store.empty()) a.store = "sqlite:" + (tmp / "load.db").string();
    const std::string log = (tmp / "servers.log").string();
    const std::string threads = std::to_string(a.threads);
    std::printf("%d clients, %.1f s per row, %s event threads, %u cores; service | bare layer | ratio\n", a.clients,
                a.seconds, threads.c_str(), std::thread::hardware_concurrency());
    int status = 0;
    for (std::size_t step = 0; step < a.titleCounts.size() + 1 && status == 0; ++step) {
        // Step 0 measures reports on a 1,000-title catalogue; then one step per catalogue size.
        const int titles = step == 0 ? 1000 : a.titleCounts[step - 1];
        const fs::path catalogue = tmp / fmt::format("titles-{}.json", titles);
        writeCatalogue(catalogue, titles);
        const int servicePort = freePort();
        Process service({a.service, "serve", "--port", std::to_string(servicePort), "--store", a.store, "--catalogue",
                         catalogue.string(), "--threads", threads, "--log-level", "warn"},
                        log);
        if (!waitUp(servicePort)) {
            std::fprintf(stderr, "stats_load: the service did not come up; see %s\n", log.c_str());
            status = 1;
            break;
        }
        if (step == 0) {
            const int barePort = freePort();
            Process bare({a.bare, "--port", std::to_string(barePort), "--threads", threads}, log);
            if (!waitUp(barePort)) {
                status = 1;
                break;
            }
            auto make = [](long i) { return answerRequest(i, 1000); };
            Result b = load(barePort, a, make);
            Result s = load(servicePort, a, make);
            row("POST /answer (stored | 200 only)", s, b, false);
            continue;
        }
        // Every title gets counts, so each entry has its full width.
        {
            Conn filler(servicePort);
            for (int id = 0; id < titles; id += 100) {
                std::string batch;
                int n = std::min(100, titles - id);
                for (int k = 0; k < n; ++k) batch += answerRequest(id + k, titles);
                if (filler.exchange(batch) != 200) break;
                for (int k = 1; k < n; ++k) filler.read(nullptr);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past the snapshot's second
        std::string body;
        Conn(servicePort).exchange("GET /statistics HTTP/1.1\r\nHost: b\r\n\r\n", &body);
        const fs::path bodyFile = tmp / "body.json";
        std::ofstream(bodyFile, std::ios::binary) << body;
        const int barePort = freePort();
        Process bare({a.bare, "--port", std::to_string(barePort), "--threads", threads, "--body", bodyFile.string()},
                     log);
        if (!waitUp(barePort)) {
            status = 1;
            break;
        }
        for (bool gz : {true, false}) {
            const std::string req = fmt::format("GET /statistics HTTP/1.1\r\nHost: b\r\n{}\r\n",
                                                gz ? "Accept-Encoding: gzip\r\n" : "");
            auto make = [&](long) { return req; };
            Result b = load(barePort, a, make);
            Result s = load(servicePort, a, make);
            std::string what = fmt::format("GET /statistics {:>6} titles {}", titles, gz ? "gzip" : "plain");
            row(what.c_str(), s, b, true);
        }
        std::printf("  (%d titles: %zu bytes plain)\n", titles, body.size());
    }
    fs::remove_all(tmp);
    return status;
}
