// Temporary stand-in until the engine's services land.
#include "platform/core/Engine.h"
namespace platform {
Engine::Engine(EngineOptions options) : options_(std::move(options)) { setCurrent(this); }
Engine::~Engine() { applicationQuit(); scenes_.unloadAll(); routines_.clear(); setCurrent(nullptr); }
}  // namespace platform
