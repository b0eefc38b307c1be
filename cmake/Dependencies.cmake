# The libraries the game's code links, found once for the game's build and for fuzz/.
# Include it after project(); it defines tq_game_deps, an interface target carrying them.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)

# libcurl's headers only: the desktop backend opens the library at run time, when the first
# request comes (src/platform/desktop/CurlLibrary.h), so its long chain of libraries is not
# loaded before the first frame.
add_library(tq_curl_headers INTERFACE)
target_include_directories(tq_curl_headers INTERFACE ${CURL_INCLUDE_DIRS})

# SDL_mixer's headers only, likewise: the desktop backend opens it while the window comes up
# (src/platform/audio/MixerLibrary.h); the web build links it.
add_library(tq_mixer_headers INTERFACE)
target_include_directories(tq_mixer_headers INTERFACE
  $<TARGET_PROPERTY:SDL2_mixer::SDL2_mixer,INTERFACE_INCLUDE_DIRECTORIES>)

add_library(tq_game_deps INTERFACE)
target_compile_definitions(tq_game_deps INTERFACE SPDLOG_FMT_EXTERNAL)
target_link_libraries(tq_game_deps INTERFACE
  SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_image::SDL2_image tq_mixer_headers
  tq_curl_headers SQLite::SQLite3 nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog
  PkgConfig::UTF8PROC Threads::Threads ${CMAKE_DL_LIBS})

# The warnings both builds keep at zero.
set(TQ_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
