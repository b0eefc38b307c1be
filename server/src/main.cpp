// titlequiz-stats: serve the community statistics, or print the authors' report.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

#include <spdlog/spdlog.h>

#include "stats/Catalogue.h"
#include "stats/Report.h"
#include "stats/Settings.h"
#include "stats/StatsService.h"
#include "stats/Store.h"

namespace {

bool isLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Each connection is a descriptor; the usual soft limit of 1024 would cap them below the setting.
void raiseOpenFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

int serve(const stats::Settings& s, const stats::Catalogue& catalogue, stats::Store& store) {
    sigset_t signals = stopSignals();
    raiseOpenFileLimit();

    stats::ServiceOptions options;
    options.titleCount = catalogue.size();
    options.maxBodyBytes = s.maxBody;
    options.maxNameChars = s.maxNameChars;
    options.maxDescriptionChars = s.maxDescriptionChars;
    options.threads = s.threads;
    options.maxConnections = static_cast<unsigned>(s.maxConnections);
    options.maxPerAddress = static_cast<unsigned>(s.maxPerAddress);
    options.connectionMemory = s.connectionMemory;
    options.keepAliveSeconds = s.idleSeconds;
    options.ioTimeoutSeconds = s.requestSeconds;
    options.statisticsMaxAge = s.statisticsMaxAge;
    stats::StatsService service(store, options);
    int port = service.bind(s.listen, s.port);
    if (port < 0) {
        spdlog::critical("cannot listen on {}:{}", s.listen, s.port);
        return 1;
    }
    if (!isLoopback(s.listen))
        spdlog::warn("listening on {}, beyond loopback: this is plain HTTP, put a TLS proxy in front", s.listen);
    spdlog::info("serving {} titles on http://{}:{} with {} event threads, store {}", catalogue.size(), s.listen,
                 port, s.threads, store.describe());

    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        spdlog::info("signal {}: stopping", sig);
        service.stop();
    });
    bool ok = service.run();
    if (waiter.joinable()) {
        // run() can also end on its own (a listen failure); wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    spdlog::info("stopped");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    stats::CommandLine cl = stats::parseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!cl.error.empty()) {
        std::cerr << "titlequiz-stats: " << cl.error << "\nTry 'titlequiz-stats --help'.\n";
        return 2;
    }
    if (cl.command == stats::Command::Help) {
        std::cout << stats::helpText();
        return 0;
    }
    const stats::Settings& s = cl.settings;
    if (cl.command == stats::Command::Serve) {
        // From the very start, stop signals wait for the one thread that can stop the server
        // safely; a stop asked for during start-up is then honoured as soon as it serves.
        sigset_t signals = stopSignals();
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    }
    spdlog::set_level(spdlog::level::from_str(s.logLevel));
    try {
        stats::Catalogue catalogue = stats::Catalogue::load(s.catalogue);
        std::unique_ptr<stats::Store> store = stats::openStore(s.store, s.storeConnections);
        if (cl.command == stats::Command::Serve) return serve(s, catalogue, *store);

        stats::ReportOptions options{s.easyShare, s.hardShare, s.minGuesses};
        std::cout << stats::formatReport(stats::buildReport(*store, catalogue, options), options);
        return 0;
    } catch (const std::exception& e) {
        spdlog::critical("{}", e.what());
        return 1;
    }
}
