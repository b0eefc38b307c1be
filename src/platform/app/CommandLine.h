// @file The titlequiz command line: run options, --help, and the check-content subcommand.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

struct CommandLine {
    enum class Mode { Run, Help, CheckContent, Error };
    Mode mode = Mode::Run;
    // Run: what the engine is built with (headless, seed, frame time, data dir, config file).
    EngineOptions options;
    std::filesystem::path script;  // empty: no scripted driver
    // CheckContent: the catalogue to check; empty means the one in the assets.
    std::filesystem::path contentFile;
    // Help: the usage text; Error: what was wrong with the arguments.
    std::string message;
    // What the process returns when it stops here (Help 0, Error 2).
    int exitStatus = 0;
};

// args excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);
CommandLine parseCommandLine(int argc, const char* const* argv);

std::string usageText();

}  // namespace platform
