#include "platform/app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace platform {

namespace {

CommandLine refuse(std::string why) {
    CommandLine cl;
    cl.mode = CommandLine::Mode::Error;
    cl.message = std::move(why) + "\nRun 'titlequiz --help' for the options.";
    cl.exitStatus = 2;
    return cl;
}

bool parseSeed(std::string_view text, std::uint64_t& out) {
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    // strtod takes "inf", "nan" and hex; from_chars for double needs no locale.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(out) && out > 0;
}

}  // namespace

std::string usageText() {
    return "Usage: titlequiz [options]\n"
           "       titlequiz check-content [FILE]\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR    where settings.db and titlequiz.log live (default: the user's\n"
           "                    application data folder)\n"
           "  --headless        no window and no sound device; screenshots still work\n"
           "  --seed N          seed of the shared random generator (0 ... 2^64-1), for repeatable runs\n"
           "  --frame-time S    fixed frame step in seconds for headless runs (default 1/60)\n"
           "  --script FILE     run the commands of FILE, one per frame (see docs/cli.md)\n"
           "  --config FILE     a configuration file for the game to read\n"
           "  --help            this text\n"
           "Each option also takes the form --option=VALUE.\n"
           "\n"
           "check-content checks a quiz catalogue (default: content/titles.json in the assets),\n"
           "prints one line per problem and exits 1 when there are problems, 0 when there are\n"
           "none, 2 when the file cannot be read.\n"
           "\n"
           "Exit status: 0 normal end, 1 no display (start with --headless) or a fatal error,\n"
           "2 bad command line, 3 a script line failed.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    cl.options.headless = false;

    if (!args.empty() && args[0] == "check-content") {
        cl.mode = CommandLine::Mode::CheckContent;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--help") {
                cl.mode = CommandLine::Mode::Help;
                cl.message = usageText();
                return cl;
            }
            if (args[i].starts_with("--")) return refuse(fmt::format("check-content takes no option {}", args[i]));
            if (!cl.contentFile.empty()) return refuse("check-content takes at most one FILE");
            if (args[i].empty()) return refuse("check-content: the FILE name is empty");
            cl.contentFile = args[i];
        }
        return cl;
    }

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (name.starts_with("--")) {
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                inlineValue = true;
            }
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };

        if (name == "--help") {
            if (inlineValue) return refuse("--help takes no value");
            cl.mode = CommandLine::Mode::Help;
            cl.message = usageText();
            cl.exitStatus = 0;
            return cl;
        }
        if (name == "--headless") {
            if (inlineValue) return refuse("--headless takes no value");
            cl.options.headless = true;
        } else if (name == "--data-dir" || name == "--script" || name == "--config") {
            if (!takeValue()) return refuse(fmt::format("{} needs a value", name));
            if (value.empty()) return refuse(fmt::format("{} needs a non-empty value", name));
            if (name == "--data-dir") cl.options.dataDir = value;
            else if (name == "--script") cl.script = value;
            else cl.options.configFile = value;
        } else if (name == "--seed") {
            if (!takeValue()) return refuse("--seed needs a value");
            std::uint64_t seed = 0;
            if (!parseSeed(value, seed))
                return refuse(fmt::format("--seed needs a whole number from 0 to 18446744073709551615, not '{}'", value));
            cl.options.seed = seed;
        } else if (name == "--frame-time") {
            if (!takeValue()) return refuse("--frame-time needs a value");
            double s = 0;
            if (!parseSeconds(value, s))
                return refuse(fmt::format("--frame-time needs a positive number of seconds, not '{}'", value));
            cl.options.frameTime = s;
        } else if (name.starts_with("-")) {
            return refuse(fmt::format("unknown option {}", args[i]));
        } else {
            return refuse(fmt::format("unexpected argument '{}'", args[i]));
        }
    }
    return cl;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args);
}

}  // namespace platform
