// @file Base of every behaviour attached to a scene object, with its lifecycle hooks.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace platform {

class GameObject;
class Canvas;

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    bool isDestroyed() const { return destroyed_; }
    bool started() const { return started_; }
    // Active in the hierarchy and enabled: receives update() and renders.
    bool isActiveAndEnabled() const;

    bool enabled = true;

    // --- lifecycle, called by the engine on the main thread ---
    virtual void awake() {}               // right after the component is added
    virtual void start() {}               // once, before its first update
    virtual void update() {}              // every frame while active and enabled
    virtual void onDestroy() {}           // when its object is destroyed (end of frame)
    virtual void onApplicationQuit() {}
    virtual void onApplicationPause(bool /*paused*/) {}

    // --- layout and drawing ---
    virtual void layout() {}              // before drawing, parents first
    virtual void render(Canvas&) {}       // draws this component (parents before children)
    virtual void beginChildren(Canvas&) {}
    virtual void endChildren(Canvas&) {}

    // --- pointer and keyboard; return true when handled (stops bubbling to parents) ---
    virtual bool raycastTarget() const { return false; }   // catches the pointer over its object's rect
    virtual bool clipsChildren() const { return false; }   // children outside its rect are neither drawn nor hit
    virtual bool onPointerDown(Vec2 /*world*/) { return false; }
    virtual bool onPointerUp(Vec2 /*world*/) { return false; }
    virtual bool onPointerClick(Vec2 /*world*/) { return false; }
    virtual bool onDrag(Vec2 /*deltaWorld*/) { return false; }
    virtual bool onScroll(float /*deltaWorld*/) { return false; }
    virtual void onTextInput(const std::string& /*utf8*/) {}
    virtual void onFocusLost() {}

    // --- scripted driver snapshot ---
    virtual const char* typeName() const { return "Component"; }
    virtual void dump(nlohmann::json& /*out*/) const {}

    // Routines hosted by this component: the first step runs at once; they end with the host.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    template <class T>
    T* getComponent() const;

    // Engine side: runs onDestroy once, logging a failure instead of passing it on.
    void invokeDestroyHook();

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool started_ = false;
    bool destroyed_ = false;
    bool destroyHookRun_ = false;
};

// Weak reference to a component: empty once the component is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* c) { set(c); }  // NOLINT: implicit on purpose, reads like a pointer assignment
    void set(T* c) {
        if (c) ptr_ = std::static_pointer_cast<T>(c->shared_from_this());
        else ptr_.reset();
    }
    T* get() const {
        auto p = ptr_.lock();
        return (p && !p->isDestroyed()) ? p.get() : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ptr_.reset(); }

private:
    std::weak_ptr<T> ptr_;
};

}  // namespace platform

#include "platform/core/GameObject.h"

namespace platform {
template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
}  // namespace platform
