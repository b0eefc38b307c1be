#include "game/content/ContentChecker.h"

#include <fmt/format.h>

#include "game/content/Catalogue.h"

namespace game {

int runContentCheck(const std::string& path, std::ostream& out) {
    const auto catalogue = Catalogue::FromFile(path);
    for (const auto& p : catalogue.problems) out << p.line() << '\n';
    out.flush();
    return static_cast<int>(catalogue.problems.size());
}

std::string fatalContentMessage(const std::filesystem::path& path, const std::vector<ContentProblem>& fatal) {
    if (fatal.empty()) return {};
    std::string text = fmt::format("The quiz catalogue \"{}\" cannot be used:", path.string());
    for (const auto& p : fatal) text += "\n  " + p.line();
    text += "\nRun \"titlequiz check-content\" on it for every problem.";
    return text;
}

}  // namespace game
