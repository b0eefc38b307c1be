// @file Application services: system language, version, opening addresses, quitting, paths.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Application {
public:
    // English name of the device's language ("English", "Russian", "Ukrainian", "Polish", ...).
    // Order: the override, then the env var TQ_SYSTEM_LANGUAGE (a name or a code), then the OS.
    static std::string systemLanguage();
    // Overrides the detected language (tests, --language style runs); an empty name clears it.
    static void setSystemLanguageOverride(std::string name);
    static std::string version();
    // Opens in the browser or store app; in headless runs only recorded.
    static void openURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();
    static void clearOpenedURLs();
    // Forwards to the quit hook the engine installed.
    static void quit();
    static void setQuitHook(std::function<void()> hook);
    static bool isHeadless();
    static std::filesystem::path dataDir();
    static std::filesystem::path assetsDir();
    // The --config file of this run; empty when none was given (or no engine runs).
    static std::filesystem::path configFile();
    // Set by the engine at start-up; the defaults are headless and the current directory.
    static void configure(bool headless, std::filesystem::path dataDir, std::filesystem::path assetsDir);
};

// ISO 639-1 code ("uk") to the English language name ("Ukrainian"); unknown codes give "Unknown".
// Region parts ("uk_UA", "pt-BR") and case are ignored.
std::string languageNameFromCode(const std::string& code);

}  // namespace platform
