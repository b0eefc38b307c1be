// titlequiz: the command line, then the engine with the game's scenes, optionally under a script.
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

#include "game/scenes/SceneList.h"
#include "game/content/ContentChecker.h"
#include "platform/app/CommandLine.h"
#include "platform/app/ScriptDriver.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"
#include "platform/services/ResourceDirs.h"

namespace {

// The installed copy keeps its files in share/titlequiz/.
constexpr std::string_view kInstallName = "titlequiz";
constexpr int kNoDisplayStatus = 1;

int checkContent(const std::filesystem::path& assetsDir, const std::filesystem::path& requested) {
    std::filesystem::path file = requested.empty() ? assetsDir / "content" / "titles.json" : requested;
    std::error_code ec;
    std::ifstream probe(file, std::ios::binary);
    if (!probe || std::filesystem::is_directory(file, ec)) {
        std::cerr << "titlequiz check-content: cannot read " << file.string() << '\n';
        return 2;
    }
    probe.close();
    int problems = game::runContentCheck(file.string(), std::cout);
    if (problems > 0) {
        std::cerr << file.string() << ": " << problems << (problems == 1 ? " problem\n" : " problems\n");
        return 1;
    }
    return 0;
}

int runGame(int argc, char** argv) {
    platform::CommandLine cl = platform::parseCommandLine(argc, argv);
    const platform::ResourceDirs dirs = platform::findResourceDirs(platform::executableDir(), kInstallName);
    cl.options.assetsDir = dirs.assets;
    cl.options.fontsDir = dirs.fonts;
    switch (cl.mode) {
        case platform::CommandLine::Mode::Help:
            std::cout << cl.message;
            return cl.exitStatus;
        case platform::CommandLine::Mode::Error:
            std::cerr << "titlequiz: " << cl.message << '\n';
            return cl.exitStatus;
        case platform::CommandLine::Mode::CheckContent:
            return checkContent(dirs.assets, cl.contentFile);
        case platform::CommandLine::Mode::Run:
            break;
    }

    // A broken script is refused before any window opens.
    std::optional<platform::ScriptDriver> driver;
    if (!cl.script.empty()) {
        std::string error;
        driver = platform::ScriptDriver::load(cl.script, error);
        if (!driver) {
            std::cerr << error << '\n';
            return platform::ScriptDriver::kFailureStatus;
        }
    }

    platform::Engine engine(cl.options);
    // Running unseen would look like a hang.
    if (engine.noDisplay()) {
        std::cerr << "titlequiz: no display: start with --headless or set DISPLAY\n";
        return kNoDisplayStatus;
    }
    game::registerScenes(engine.scenes());
    if (engine.scenes().sceneCount() == 0) platform::log::error("The scene list is empty; nothing to show");
    else engine.scenes().loadScene(0);
    if (driver) driver->attach(engine);
    return engine.run();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return runGame(argc, argv);
    } catch (const std::exception& e) {
        // Last line of defence: say what happened instead of aborting without a word.
        std::cerr << "titlequiz: " << e.what() << '\n';
        return 1;
    }
}
