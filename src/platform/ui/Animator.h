// @file An animation state machine authored in code.
//
// Parameters (triggers, integers, booleans, floats) drive transitions between states; each state
// plays tracks that tween properties of objects below the animator's object, found by relative
// path ("" is the animator's own object). A trigger stays set until a transition that tests it is
// taken. Transitions of "any state" are checked first, then those of the current state, in the
// order they were added; at most one is taken per frame. A blended transition starts from the
// present values of the properties, so an interrupted movement never jumps.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"

namespace platform {

struct Sprite;

enum class Ease { Linear, Smooth };

struct AnimatorTrack {
    enum class Kind { Position, Scale, ImageColor, LabelOpacity, Active, Sprites, Float };
    Kind kind = Kind::Position;
    std::string target;
    Ease ease = Ease::Smooth;
    std::vector<float> times;
    std::vector<std::array<float, 4>> values;
    // Sprites: a flip-book shown on the target's Image.
    std::vector<std::shared_ptr<Sprite>> frames;
    float fps = 10;
    bool loopFrames = true;
    // Float: any property.
    std::function<void(GameObject&, float)> setter;
    std::function<float(GameObject&)> getter;

    // Value at a time in the state (before the first key: the first; after the last: the last).
    std::array<float, 4> evaluate(float t) const;
};

class AnimatorState {
public:
    AnimatorState(std::string name, float duration, bool loop)
        : name(std::move(name)), duration(duration), loop(loop) {}

    std::string name;
    float duration;
    bool loop;
    // Taken once the state has played through (normalized time 1), when no other transition is.
    std::string exitTo;

    template <class T>
    using Keys = std::vector<std::pair<float, T>>;

    AnimatorState& position(std::string target, const Keys<Vec3>& keys, Ease ease = Ease::Smooth);
    AnimatorState& scale(std::string target, const Keys<Vec3>& keys, Ease ease = Ease::Smooth);
    AnimatorState& color(std::string target, const Keys<Color>& keys, Ease ease = Ease::Smooth);
    AnimatorState& opacity(std::string target, const Keys<float>& keys, Ease ease = Ease::Smooth);
    AnimatorState& active(std::string target, const Keys<bool>& keys);
    AnimatorState& sprites(std::string target, std::vector<std::shared_ptr<Sprite>> frames, float fps,
                           bool loopFrames = true);
    AnimatorState& custom(std::string target, const Keys<float>& keys, Ease ease,
                          std::function<void(GameObject&, float)> setter,
                          std::function<float(GameObject&)> getter = {});
    AnimatorState& thenGoTo(std::string state) {
        exitTo = std::move(state);
        return *this;
    }

    std::vector<AnimatorTrack> tracks;
};

struct AnimatorCondition {
    enum class Kind { Trigger, IntEquals, IntNotEquals, IntGreater, IntLess, BoolEquals, FloatGreater, FloatLess };
    Kind kind = Kind::Trigger;
    std::string parameter;
    int intValue = 0;
    float floatValue = 0;
    bool boolValue = false;

    static AnimatorCondition trigger(std::string name) { return {Kind::Trigger, std::move(name)}; }
    static AnimatorCondition intEquals(std::string name, int v) { return {Kind::IntEquals, std::move(name), v}; }
    static AnimatorCondition intNotEquals(std::string name, int v) { return {Kind::IntNotEquals, std::move(name), v}; }
    static AnimatorCondition intGreater(std::string name, int v) { return {Kind::IntGreater, std::move(name), v}; }
    static AnimatorCondition intLess(std::string name, int v) { return {Kind::IntLess, std::move(name), v}; }
    static AnimatorCondition boolEquals(std::string name, bool v) {
        return {Kind::BoolEquals, std::move(name), 0, 0, v};
    }
    static AnimatorCondition floatGreater(std::string name, float v) {
        return {Kind::FloatGreater, std::move(name), 0, v};
    }
    static AnimatorCondition floatLess(std::string name, float v) { return {Kind::FloatLess, std::move(name), 0, v}; }
};

struct AnimatorTransition {
    std::string from;  // empty: any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;        // normalized time of the source state
    float duration = 0;        // seconds of blending; 0 switches at once
    bool canTransitionToSelf = false;  // any-state transitions only

    AnimatorTransition& when(AnimatorCondition c) {
        conditions.push_back(std::move(c));
        return *this;
    }
    AnimatorTransition& afterExitTime(float normalized) {
        hasExitTime = true;
        exitTime = normalized;
        return *this;
    }
    AnimatorTransition& blend(float seconds) {
        duration = seconds;
        return *this;
    }
};

class Animator : public Component {
public:
    // --- parameters ---
    void addTrigger(std::string name);
    void addInteger(std::string name, int value = 0);
    void addBool(std::string name, bool value = false);
    void addFloat(std::string name, float value = 0);
    bool hasParameter(std::string_view name) const { return params_.count(std::string(name)) > 0; }

    // Unknown names and wrong types are logged once per name and otherwise ignored.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;

    // --- graph ---
    // The first state added is the default one unless setDefaultState says otherwise.
    AnimatorState& addState(std::string name, float duration, bool loop = false);
    AnimatorTransition& addTransition(std::string from, std::string to);
    AnimatorTransition& addAnyStateTransition(std::string to) { return addTransition("", std::move(to)); }
    void setDefaultState(std::string_view name);
    AnimatorState* findState(std::string_view name);
    // Jumps to a state at once, from its beginning.
    void play(std::string_view name);

    // --- playback ---
    float speed = 1;
    std::string currentStateName() const;
    // Seconds in the state over its duration; grows past 1 once a non-looping state has ended.
    float normalizedTime() const;
    bool isInTransition() const { return blendDuration_ > 0 && blendElapsed_ < blendDuration_; }

    // One frame of the machine; update() calls it with the frame time.
    void step(float dt);

    void start() override;
    void update() override;

    const char* typeName() const override { return "Animator"; }
    // Lists the triggers fired since the previous dump, then forgets them.
    void dump(nlohmann::json& out) const override;
    void clearDumpTriggers() { firedSinceDump_.clear(); }

private:
    enum class Type { Trigger, Int, Bool, Float };
    struct Param {
        Type type = Type::Trigger;
        int i = 0;
        float f = 0;
        bool b = false;
    };
    Param* param(std::string_view name, Type type, const char* op) const;
    void warnOnce(const std::string& key, const std::string& text) const;
    bool conditionsHold(const AnimatorTransition& t) const;
    void enter(int stateIndex, float blendSeconds);
    void apply();
    GameObject* resolve(const std::string& path) const;
    std::array<float, 4> present(const AnimatorTrack& track, GameObject& target) const;
    int indexOf(std::string_view name) const;

    mutable std::map<std::string, Param, std::less<>> params_;
    std::vector<std::unique_ptr<AnimatorState>> states_;
    std::vector<AnimatorTransition> transitions_;
    int defaultState_ = -1;
    int current_ = -1;
    float time_ = 0;
    float blendDuration_ = 0;
    float blendElapsed_ = 0;
    std::vector<std::array<float, 4>> blendFrom_;
    bool entered_ = false;
    mutable std::vector<std::string> firedSinceDump_;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace platform
