// @file What the service needs of the game's title catalogue: how many titles, and their English names.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace stats {

class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Catalogue {
public:
    Catalogue() = default;
    explicit Catalogue(std::vector<std::string> englishNames) : names_(std::move(englishNames)) {}

    // The game's titles.json: {"DataName": ..., "Titles": [{"id": 0, "name_en": ...}, ...]}.
    static Catalogue load(const std::string& path);
    static Catalogue parse(const std::string& json);

    int size() const { return static_cast<int>(names_.size()); }
    const std::string& name(int id) const { return names_.at(static_cast<std::size_t>(id)); }

private:
    std::vector<std::string> names_;
};

}  // namespace stats
