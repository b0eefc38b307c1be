// @file The service's settings: defaults, an optional `key = value` file, then command-line flags.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stats {

struct Settings {
    std::string listen = "127.0.0.1";
    int port = 8080;
    std::string store = "sqlite:titlequiz-stats.db";
    std::string catalogue = "assets/content/titles.json";
    std::size_t maxBody = 8192;
    std::size_t maxNameChars = 150;
    std::size_t maxDescriptionChars = 1000;
    int threads = 4;
    int maxConnections = 4096;
    int maxPerAddress = 64;
    std::size_t connectionMemory = 16384;
    int idleSeconds = 10;
    int requestSeconds = 10;
    int statisticsMaxAge = 1;
    int storeConnections = 8;
    std::string logLevel = "info";
    // Report: shares of first-try guesses that flag a title, over at least minGuesses.
    double easyShare = 0.9;
    double hardShare = 0.2;
    long minGuesses = 50;
};

enum class Command { Serve, Report, Help };

struct CommandLine {
    Command command = Command::Help;
    Settings settings;
    std::string error;  // empty when the line and the config file were accepted
};

// argv[0] is skipped. The config file named by --config is read before the other flags apply.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Applies one setting by its flag name (without dashes); returns why it was refused, or "".
std::string applySetting(Settings& settings, const std::string& name, const std::string& value);

// Reads a `key = value` file ('#' starts a comment); returns why it was refused, or "".
std::string loadConfigFile(Settings& settings, const std::string& path);

std::string helpText();

// The largest form body the HTTP library will parse.
inline constexpr std::size_t kMaxBodyLimit = 8192;

}  // namespace stats
