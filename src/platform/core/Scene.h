// @file Scenes: a named list of root objects, built by a registered builder, replaced on load.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace platform {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Root or nested object by path "Root/Child/Leaf".
    GameObject* find(std::string_view path) const;
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
    void forEach(const std::function<void(GameObject&)>& fn) const;

private:
    friend class GameObject;
    friend class SceneManager;
    friend class Engine;
    void adoptRoot(std::shared_ptr<GameObject> obj);
    std::shared_ptr<GameObject> releaseRoot(GameObject* obj);
    std::string name_;
    int buildIndex_;
    std::vector<std::shared_ptr<GameObject>> roots_;
};

// Progress of an asynchronous scene load; activation may be held back.
class SceneLoadOperation : public AsyncOperation {
public:
    bool allowSceneActivation = true;
    bool isDone() const override { return done_; }
    float progress() const { return done_ ? 1.0f : 0.9f; }

private:
    friend class SceneManager;
    std::string sceneName_;
    long requestedFrame_ = 0;
    bool done_ = false;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    SceneManager();
    ~SceneManager();

    // Registration order is the scene list: position 0 first.
    void registerScene(std::string name, Builder builder);
    int sceneCount() const { return static_cast<int>(entries_.size()); }
    std::string sceneNameAt(int index) const;

    // The replacement happens at the start of the next frame.
    void loadScene(std::string_view name);
    void loadScene(int index);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int index);

    Scene* activeScene() const { return active_.get(); }
    // Holds the objects marked to survive scene changes.
    Scene* persistentScene() const { return persistent_.get(); }
    void dontDestroyOnLoad(GameObject* obj);

    // First live component of type T among the loaded scenes (persistent objects last).
    template <class T>
    T* findObjectOfType() const {
        T* found = nullptr;
        auto look = [&](Scene* s) {
            if (!s || found) return;
            s->forEach([&](GameObject& o) {
                if (!found && !o.isDestroyed()) found = o.template getComponent<T>();
            });
        };
        look(active_.get());
        look(persistent_.get());
        return found;
    }
    GameObject* findObject(std::string_view path) const;

    // Called by the engine at the start of a frame: activates pending loads.
    // Returns true when the active scene was replaced.
    bool processPendingLoads(long frame);
    void unloadAll();
    long loadedAtFrame() const { return loadedFrame_; }

private:
    struct Entry {
        std::string name;
        Builder builder;
    };
    void activate(const std::string& name, long frame);
    int indexOf(std::string_view name) const;

    std::vector<Entry> entries_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
    long loadedFrame_ = 0;
};

}  // namespace platform
