// @file Application services: system language, version, opening addresses, quitting, paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class Application {
public:
    // English name of the device's language ("English", "Russian", "Ukrainian", "Polish", ...).
    static std::string systemLanguage();
    // Overrides the detected language (tests, --language style runs).
    static void setSystemLanguageOverride(std::string name);
    static std::string version();
    // Opens in the browser or store app; in headless runs only recorded.
    static void openURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();
    static void quit();
    static bool isHeadless();
    static std::filesystem::path dataDir();
    static std::filesystem::path assetsDir();
};

// ISO 639-1 code ("uk") to the English language name ("Ukrainian"); unknown codes give "Unknown".
std::string languageNameFromCode(const std::string& code);

}  // namespace platform
