// @file JSON snapshots of the loaded scenes for the scripted driver: objects, their components,
// the sounds played and the addresses opened.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace platform {

class Engine;
class GameObject;

class SceneDump {
public:
    // Every live object of the active scene, then of the surviving objects, in tree order.
    // "sounds" holds the sounds played since this dumper's previous snapshot.
    nlohmann::json snapshot(Engine& engine);

    // One object: path, scene, active flags, local transform, size, world rect, and each
    // component's dump() under its typeName(). Animators forget their fired triggers here.
    static nlohmann::json object(const GameObject& obj);

private:
    std::size_t soundsSeen_ = 0;
};

}  // namespace platform
