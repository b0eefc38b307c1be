// @file The engine's command line: the run options and --help. An application adds its own
// subcommands before handing the rest here, and gives its name and usage text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

struct CommandLine {
    enum class Mode { Run, Help, Error };
    Mode mode = Mode::Run;
    // Run: what the engine is built with (headless, seed, frame time, data dir, config file).
    EngineOptions options;
    std::filesystem::path script;  // empty: no scripted driver
    // Help: the usage text; Error: what was wrong with the arguments.
    std::string message;
    // What the process returns when it stops here (Help 0, Error 2).
    int exitStatus = 0;
};

// How the application names itself in messages, and its whole --help text.
struct CommandLineText {
    std::string program = "app";
    std::string usage;
};

// args excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args, const CommandLineText& text = {});

// The lines of --help that describe the run options, for the application's usage text.
std::string runOptionsHelp();
// An error of the command line, as parseCommandLine reports it.
CommandLine refuseCommandLine(const std::string& why, const CommandLineText& text);

}  // namespace platform
