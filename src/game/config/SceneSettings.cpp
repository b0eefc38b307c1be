#include "game/config/SceneSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/services/FileRead.h"
#include "platform/services/Log.h"

namespace game {

namespace {

using nlohmann::json;

// One reader per kind of value: wrong types and values out of range keep what is held.
class Reader {
public:
    Reader(const json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    void number(const char* key, float& out, float lo, float hi) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_number()) return refuse(key, "is not a number");
        const double d = v->get<double>();
        if (!(d >= lo && d <= hi)) return refuse(key, fmt::format("{} is outside {} to {}", d, lo, hi));
        out = static_cast<float>(d);
    }
    void integer(const char* key, int& out, int lo, int hi) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_number_integer()) return refuse(key, "is not a whole number");
        // Unsigned beyond 63 bits would read back negative: the message quotes the file instead.
        const bool huge = v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t{INT64_MAX};
        const auto i = v->get<std::int64_t>();
        if (huge || i < lo || i > hi) return refuse(key, fmt::format("{} is outside {} to {}", v->dump(), lo, hi));
        out = static_cast<int>(i);
    }
    void flag(const char* key, bool& out) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_boolean()) return refuse(key, "is not true or false");
        out = v->get<bool>();
    }
    void text(const char* key, std::string& out, bool nonEmpty) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_string()) return refuse(key, "is not a text");
        auto s = v->get<std::string>();
        if (nonEmpty && s.empty()) return refuse(key, "is empty");
        out = std::move(s);
    }
    void address(const char* key, std::string& out) {
        std::string s = out;
        text(key, s, true);
        if (s == out) return;
        if (!isWebAddress(s)) return refuse(key, "is not an http or https address");
        out = std::move(s);
    }
    void colour(const char* key, platform::Color& out) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_array() || v->size() != 4) return refuse(key, "is not a list of four channels");
        float c[4];
        for (int i = 0; i < 4; ++i) {
            const json& ch = (*v)[static_cast<std::size_t>(i)];
            if (!ch.is_number()) return refuse(key, "has a channel that is not a number");
            const double d = ch.get<double>();
            if (!(d >= 0 && d <= 1)) return refuse(key, "has a channel outside 0 to 1");
            c[i] = static_cast<float>(d);
        }
        out = {c[0], c[1], c[2], c[3]};
    }

private:
    const json* find(const char* key) const {
        auto it = obj_.find(key);
        return it == obj_.end() ? nullptr : &*it;
    }
    void refuse(const char* key, const std::string& why) const {
        platform::log::errorf("Settings: {}.{} {}; the value in use is kept", where_, key, why);
    }
    const json& obj_;
    std::string where_;
};

void applyGameplay(const json& g, GameplaySettings& s, const std::string& source) {
    Reader r(g, source + ": Gameplay");
    r.integer("StreakNeeded", s.StreakNeeded, 1, 1000000);
    r.number("TEXT_SPEED", s.TEXT_SPEED, 0, 1);
    r.number("AFTER_GUESS_DELAY", s.AFTER_GUESS_DELAY, 0.1f, 5);
    r.number("HINT_APPER_DELAY", s.HINT_APPER_DELAY, 0, 1);
    r.colour("HINT_KNOB_COLOR", s.HINT_KNOB_COLOR);
    r.address("LINK_STATISTICS", s.LINK_STATISTICS);
    r.address("LINK_UPDATE", s.LINK_UPDATE);
    r.text("rewardID", s.rewardID, true);
    r.text("Catalogue", s.Catalogue, true);
    r.flag("WrongNamesOfSameKind", s.WrongNamesOfSameKind);
    if (auto it = g.find("Ads"); it != g.end()) {
        if (!it->is_object()) {
            platform::log::errorf("Settings: {}: Gameplay.Ads is not an object; ignored", source);
            return;
        }
        Reader a(*it, source + ": Gameplay.Ads");
        a.number("LoadDelay", s.Ads.LoadDelay, 0, 60);
        a.number("VideoSeconds", s.Ads.VideoSeconds, 0, 120);
        a.number("CloseAfterSeconds", s.Ads.CloseAfterSeconds, 0, 120);
        a.flag("FailLoad", s.Ads.FailLoad);
        a.flag("FailShow", s.Ads.FailShow);
    }
}

void applyMenu(const json& m, MenuSettings& s, const std::string& source) {
    Reader r(m, source + ": Menu");
    r.address("LINK_GOOGLE_PLAY", s.Links.LINK_GOOGLE_PLAY);
    r.address("LINK_ANIMATION_BY", s.Links.LINK_ANIMATION_BY);
    r.address("LINK_MUSIC_BY", s.Links.LINK_MUSIC_BY);
    r.address("LINK_DEVELOPED_BY", s.Links.LINK_DEVELOPED_BY);
    r.address("LINK_SUGGEST_TITLE", s.Links.LINK_SUGGEST_TITLE);
}

}  // namespace

bool isWebAddress(const std::string& text) { return text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0; }

bool hasServer(const std::string& address) {
    if (!isWebAddress(address)) return false;
    std::string_view rest(address);
    rest.remove_prefix(rest.find("://") + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (!rest.empty() && rest.front() == '[') return rest.size() > 2 && rest.find(']') != std::string_view::npos;
    rest = rest.substr(0, rest.find(':'));
    return !rest.empty();
}

void SceneSettings::logAddressesWithoutServer() const {
    for (const auto& [key, address] : {std::pair<const char*, const std::string&>{"LINK_STATISTICS", Gameplay.LINK_STATISTICS},
                                       {"LINK_UPDATE", Gameplay.LINK_UPDATE}}) {
        if (!hasServer(address))
            platform::log::infof("Settings: {} \"{}\" names no server; the community numbers are not exchanged", key,
                                 address);
    }
}

bool SceneSettings::apply(const std::string& jsonText, const std::string& sourceName) {
    const json doc = json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        platform::log::errorf("Settings: {} is not a JSON object; its values are ignored", sourceName);
        return false;
    }
    if (auto it = doc.find("Gameplay"); it != doc.end()) {
        if (it->is_object()) applyGameplay(*it, Gameplay, sourceName);
        else platform::log::errorf("Settings: {}: Gameplay is not an object; ignored", sourceName);
    }
    if (auto it = doc.find("Menu"); it != doc.end()) {
        if (it->is_object()) applyMenu(*it, Menu, sourceName);
        else platform::log::errorf("Settings: {}: Menu is not an object; ignored", sourceName);
    }
    return true;
}

bool SceneSettings::applyFile(const std::filesystem::path& path) {
    std::string why;
    // Far above any real settings file; a device given by mistake reads no further.
    auto text = platform::readRegularFile(path, 1 << 20, why);
    if (!text) {
        platform::log::errorf("Settings: cannot read {}: it {}; the defaults stay", path.string(), why);
        return false;
    }
    return apply(*text, path.string());
}

SceneSettings SceneSettings::load(const std::filesystem::path& assetsDir, const std::filesystem::path& overrideFile) {
    SceneSettings s;
    s.applyFile(assetsDir / "config" / "settings.json");
    if (!overrideFile.empty()) s.applyFile(overrideFile);
    return s;
}

}  // namespace game
