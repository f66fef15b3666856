#include "engine/tween/TweenManager.h"

#include <algorithm>

#include "engine/core/EngineLocal.h"
#include "engine/core/Time.h"

namespace engine::tween {

namespace {
struct ManagerSlot {
    std::unique_ptr<TweenManager> manager;
};
}  // namespace

TweenManager& TweenManager::Current() {
    static EngineLocal<ManagerSlot> slot;
    ManagerSlot& s = slot.get();
    if (!s.manager) {
        s.manager = std::make_unique<TweenManager>();
        if (Engine* engine = Engine::Current()) {
            TweenManager* manager = s.manager.get();
            manager->hook_ = engine->AddFrameHook(FramePhase::Update, [manager] { manager->Update(Time::deltaTime()); });
        }
    }
    return *s.manager;
}

void TweenManager::Add(std::shared_ptr<Tween> tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

void TweenManager::Update(float deltaSeconds) {
    if (updating_) return;  // a callback stepping the manager again
    updating_ = true;
    const double dt = deltaSeconds > 0 ? deltaSeconds : 0.0;
    // By index and re-read after every step: callbacks add tweens (appended, stepped
    // next time) and kill others (swept below).
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        Tween* tween = tweens_[i].get();
        if (tween && !tween->killed_ && !tween->owner_) tween->Step(dt);
    }
    updating_ = false;
    Sweep();
}

void TweenManager::Sweep() {
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t || t->killed_ || t->owner_; });
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    int killed = 0;
    for (const auto& tween : TweensOf(target)) {
        tween->Kill(complete);
        ++killed;
    }
    if (!updating_) Sweep();
    return killed;
}

int TweenManager::KillAll(bool complete) {
    std::vector<std::shared_ptr<Tween>> live;
    for (const auto& t : tweens_)
        if (t && !t->killed_ && !t->owner_) live.push_back(t);
    for (const auto& t : live) t->Kill(complete);
    if (!updating_) Sweep();
    return static_cast<int>(live.size());
}

std::vector<std::shared_ptr<Tween>> TweenManager::TweensOf(const Object* target) const {
    std::vector<std::shared_ptr<Tween>> out;
    if (!target) return out;
    for (const auto& t : tweens_)
        if (t && !t->killed_ && !t->owner_ && t->RefersTo(target)) out.push_back(t);
    return out;
}

bool TweenManager::IsTweening(const Object* target) const {
    return std::ranges::any_of(TweensOf(target), [](const auto& t) { return t->IsPlaying(); });
}

size_t TweenManager::ActiveCount() const {
    return static_cast<size_t>(std::ranges::count_if(
        tweens_, [](const auto& t) { return t && !t->killed_ && !t->owner_; }));
}

size_t TweenManager::PlayingCount() const {
    return static_cast<size_t>(std::ranges::count_if(
        tweens_, [](const auto& t) { return t && !t->killed_ && !t->owner_ && t->IsPlaying(); }));
}

}  // namespace engine::tween
