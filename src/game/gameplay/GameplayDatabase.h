// @file The one catalogue with the player's progress, alive for the whole run.
#pragma once

#include "game/content/Database.h"

namespace game {

class GameplayDatabase {
public:
    // Read from the catalogue of the scene settings on first use; a catalogue that cannot be
    // read is logged and leaves the database empty (the screen then shows the game-over panel).
    static Database& get();
    // Tests: the database the gameplay scene uses from now on (nullptr: the shipped one again).
    static void set(Database* database);
};

}  // namespace game
