#include "game/SceneList.h"

#include "game/scenes/MenuSceneBuilder.h"
#include "game/scenes/SplashSceneBuilder.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace game {

namespace {

// A stand-in for the game scene until its builder is in this build, so that Play lands somewhere.
void buildGameplayStandIn(platform::Scene& scene) {
    auto* bg = scene.createObject("Background");
    bg->size = {1080, 1920};
    bg->addComponent<platform::Image>()->color = platform::Color::hex(0x1B1530FF);
    auto* title = scene.createObject("Title", bg);
    title->size = {1000, 200};
    auto* label = title->addComponent<platform::Label>();
    label->setText("Gameplay");
    label->fontSize = 80;
    label->align = platform::Label::Align::Center;
}

}  // namespace

void registerScenes(platform::SceneManager& scenes) {
    scenes.registerScene("Splash", buildSplashScene);
    scenes.registerScene(MenuSceneBuilder::kSceneName, MenuSceneBuilder::build);
    scenes.registerScene("Gameplay", buildGameplayStandIn);
}

}  // namespace game
