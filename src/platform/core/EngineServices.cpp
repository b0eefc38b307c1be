// @file Creating and tearing down the engine's services, in dependency order.
#include <SDL.h>

#include <cstdlib>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/render/Display.h"
#include "platform/services/Application.h"
#include "platform/services/Http.h"
#include "platform/services/Localization.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/services/ResourceDirs.h"
#include "platform/services/SettingsStore.h"
#include "platform/services/Timers.h"

namespace platform {

namespace {
std::filesystem::path defaultDataDir() {
    if (char* p = SDL_GetPrefPath("TitleQuiz", "TitleQuiz")) {
        std::filesystem::path dir(p);
        SDL_free(p);
        return dir;
    }
    return std::filesystem::temp_directory_path() / "titlequiz";
}
}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    setCurrent(this);
    createServices();
}

Engine::~Engine() {
    applicationQuit();
    scenes_.unloadAll();
    routines_.clear();
    destroyServices();
    if (exists() && &current() == this) setCurrent(nullptr);
}

void Engine::createServices() {
    if (options_.dataDir.empty()) options_.dataDir = defaultDataDir();
    if (options_.assetsDir.empty() || options_.fontsDir.empty()) {
        const ResourceDirs found = findResourceDirs(executableDir(), {});
        if (options_.assetsDir.empty()) options_.assetsDir = found.assets;
        if (options_.fontsDir.empty()) options_.fontsDir = found.fonts;
    }
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);

    log::init(options_.dataDir, options_.quietLog);
    timers_ = options_.makeTimers ? options_.makeTimers() : makeThreadTimerService();
    if (!timers_) timers_ = makeThreadTimerService();
    Application::configure(options_.headless, options_.dataDir, options_.assetsDir);
    Application::setQuitHook([this] { quit(0); });
    Random::seed(options_.seed);

    // Sound is the audio device's to start: a machine without one still gets its window.
    if (!options_.headless) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            sdlInitialised_ = true;
        } else {
            // The services still come up, headless, so that the owner can shut down cleanly.
            log::errorf("No display: SDL could not start its video ({})", SDL_GetError());
            noDisplay_ = true;
            options_.headless = true;
            Application::configure(true, options_.dataDir, options_.assetsDir);
        }
    }

    settings_ = options_.memoryStore ? makeMemorySettingsStore() : openSqliteSettingsStore(options_.dataDir);
    http_ = makeCurlHttpClient();
    localization_ = std::make_unique<Localization>(options_.assetsDir / "localization");
    Localization::setCurrent(localization_.get());
    audio_ = options_.headless ? makeSilentAudioDevice() : makeMixerAudioDevice();
    AudioDevice::setCurrent(audio_.get());
    if (options_.withDisplay) display_ = Display::create(options_.headless, options_.fontsDir);
}

void Engine::destroyServices() {
    // First: no timer fires into a service being torn down.
    timers_.reset();
    display_.reset();
    if (http_) http_->cancelAll();
    http_.reset();
    AudioDevice::setCurrent(nullptr);
    audio_.reset();
    Localization::setCurrent(nullptr);
    localization_.reset();
    if (settings_) {
        settings_->commit();
        settings_->checkpoint();
    }
    settings_.reset();
    Application::setQuitHook(nullptr);
    if (sdlInitialised_) SDL_Quit();
    sdlInitialised_ = false;
}

}  // namespace platform
