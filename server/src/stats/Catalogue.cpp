#include "stats/Catalogue.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace stats {

Catalogue Catalogue::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CatalogueError(fmt::format("catalogue {}: cannot be read", path));
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return parse(text.str());
    } catch (const CatalogueError& e) {
        throw CatalogueError(fmt::format("catalogue {}: {}", path, e.what()));
    }
}

Catalogue Catalogue::parse(const std::string& json) {
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw CatalogueError("not valid JSON");
    if (!doc.is_object() || !doc.contains("Titles") || !doc["Titles"].is_array())
        throw CatalogueError("no \"Titles\" array");
    const auto& titles = doc["Titles"];
    if (titles.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw CatalogueError("too many titles");
    std::vector<std::string> names;
    names.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto& t = titles[i];
        if (!t.is_object()) throw CatalogueError(fmt::format("title {} is not an object", i));
        // The game reports a title by its position, so an id elsewhere would mix up the counts.
        auto id = t.find("id");
        if (id != t.end() && !(id->is_number_integer() && id->get<long long>() == static_cast<long long>(i)))
            throw CatalogueError(fmt::format("title at position {} has id {}", i, id->dump()));
        auto name = t.find("name_en");
        names.push_back(name != t.end() && name->is_string() ? name->get<std::string>() : std::string());
    }
    return Catalogue(std::move(names));
}

}  // namespace stats
