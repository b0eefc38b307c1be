// @file Scenes and the scene list: building, replacing, surviving objects.
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace platform {

namespace {
void runDestroyHooks(GameObject& o) {
    for (auto& ch : o.children()) runDestroyHooks(*ch);
    for (auto& c : o.components()) c->invokeDestroyHook();
}
}  // namespace

Scene::~Scene() = default;

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    if (parent) return parent->addChild(std::move(name));
    auto obj = std::make_shared<GameObject>(std::move(name));
    adoptRoot(obj);
    return obj.get();
}

void Scene::adoptRoot(std::shared_ptr<GameObject> obj) {
    obj->parent_ = nullptr;
    std::function<void(GameObject&)> set = [&](GameObject& o) {
        o.scene_ = this;
        for (auto& ch : o.children_) set(*ch);
    };
    set(*obj);
    roots_.push_back(std::move(obj));
}

std::shared_ptr<GameObject> Scene::releaseRoot(GameObject* obj) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == obj; });
    if (it == roots_.end()) return nullptr;
    auto keep = *it;
    roots_.erase(it);
    return keep;
}

GameObject* Scene::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->isDestroyed() || r->name != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* f = r->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

void Scene::forEach(const std::function<void(GameObject&)>& fn) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        auto keep = roots_[i];
        keep->forEach(fn);
    }
}

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("", -1)), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -2)) {}

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(std::string name, Builder builder) {
    entries_.push_back({std::move(name), std::move(builder)});
}

std::string SceneManager::sceneNameAt(int index) const {
    if (index < 0 || index >= sceneCount()) return {};
    return entries_[static_cast<std::size_t>(index)].name;
}

int SceneManager::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName_ = std::string(name);
    op->requestedFrame_ = Engine::exists() ? Engine::current().time().frame() : 0;
    if (indexOf(name) < 0) {
        log::errorf("Scene '{}' is not in the scene list", name);
        op->done_ = true;
        return op;
    }
    pending_.push_back(op);
    return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int index) {
    return loadSceneAsync(sceneNameAt(index));
}

void SceneManager::loadScene(std::string_view name) { loadSceneAsync(name); }
void SceneManager::loadScene(int index) { loadSceneAsync(index); }

bool SceneManager::processPendingLoads(long frame) {
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        auto op = pending_[i];
        if (!op->allowSceneActivation || frame <= op->requestedFrame_) continue;
        pending_.erase(pending_.begin() + static_cast<long>(i));
        // Loads issued by the scene being replaced die with it, as in-flight loads do.
        activate(op->sceneName_, frame);
        op->done_ = true;
        return true;
    }
    return false;
}

void SceneManager::activate(const std::string& name, long frame) {
    auto old = std::move(active_);
    for (auto& r : old->roots()) r->markDestroyed();
    for (auto& r : old->roots()) runDestroyHooks(*r);
    int index = indexOf(name);
    active_ = std::make_unique<Scene>(name, index);
    loadedFrame_ = frame;
    // Pending loads that still wait for activation came from the old scene's routines.
    old.reset();
    if (index >= 0) {
        try {
            entries_[static_cast<std::size_t>(index)].builder(*active_);
        } catch (const std::exception& e) {
            log::errorf("Building scene '{}' failed: {}", name, e.what());
        }
    }
}

void SceneManager::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    while (obj->parent()) obj = obj->parent();
    if (obj->scene() == persistent_.get()) return;
    Scene* from = obj->scene();
    if (!from) return;
    auto keep = from->releaseRoot(obj);
    if (keep) persistent_->adoptRoot(std::move(keep));
}

GameObject* SceneManager::findObject(std::string_view path) const {
    if (auto* o = active_->find(path)) return o;
    return persistent_->find(path);
}

void SceneManager::unloadAll() {
    for (Scene* s : {active_.get(), persistent_.get()}) {
        for (auto& r : s->roots()) r->markDestroyed();
        for (auto& r : s->roots()) runDestroyHooks(*r);
    }
    active_ = std::make_unique<Scene>("", -1);
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -2);
    pending_.clear();
}

}  // namespace platform
