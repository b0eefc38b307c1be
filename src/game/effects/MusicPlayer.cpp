#include "game/effects/MusicPlayer.h"

#include "platform/services/Log.h"

namespace game {

void MusicPlayer::update() {
    if (begun_) return;
    begun_ = true;
    auto* s = source.get();
    if (!s || !s->clip || !s->clip->data) {
        platform::log::error("Music: no playable music clip; the game goes on without music");
        return;
    }
    s->loop = true;
    s->play();
}

}  // namespace game
