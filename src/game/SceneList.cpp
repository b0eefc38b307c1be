#include "game/SceneList.h"

#include "game/effects/SplashScreen.h"
#include "game/scenes/MenuSceneBuilder.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace game {

namespace {

// Stand-ins for the splash and game scenes until their builders are in this build.
void buildSplashStandIn(platform::Scene& scene) {
    auto* bg = scene.createObject("Background");
    bg->size = {1080, 1920};
    bg->addComponent<platform::Image>()->color = platform::Color::hex(0x12141CFF);
    scene.createObject("Splash")->addComponent<SplashScreen>();
}

void buildGameplayStandIn(platform::Scene& scene) {
    auto* bg = scene.createObject("Background");
    bg->size = {1080, 1920};
    bg->addComponent<platform::Image>()->color = platform::Color::hex(0x0E1016FF);
    auto* title = scene.createObject("Title", bg);
    title->size = {1000, 200};
    auto* label = title->addComponent<platform::Label>();
    label->setText("Gameplay");
    label->fontSize = 80;
    label->align = platform::Label::Align::Center;
}

}  // namespace

void registerScenes(platform::SceneManager& scenes) {
    scenes.registerScene("Splash", buildSplashStandIn);
    scenes.registerScene(MenuSceneBuilder::kSceneName, MenuSceneBuilder::build);
    scenes.registerScene("Gameplay", buildGameplayStandIn);
}

}  // namespace game
