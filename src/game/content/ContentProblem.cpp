#include "game/content/ContentProblem.h"

#include <fmt/format.h>

namespace game {

std::string ContentProblem::line() const {
    if (title == kCatalogue) return fmt::format("catalogue {}: {}", field, problem);
    return fmt::format("title {} {}: {}", title, field, problem);
}

}  // namespace game
