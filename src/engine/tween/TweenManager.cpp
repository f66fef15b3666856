#include "engine/tween/TweenManager.h"

#include <algorithm>

#include "engine/core/EngineLocal.h"
#include "engine/core/Time.h"

namespace engine::tween {

namespace {
// How many tweens ahead Update asks for memory.
constexpr size_t kPrefetchAhead = 16;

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
    // One pass steps the tweens and closes the gaps of those that were killed or
    // went into a sequence. By index and re-read after every step: callbacks add
    // tweens (appended, first stepped next time) and kill others (a tween already
    // passed goes next time); the slots between `kept` and `i` are empty meanwhile.
    const size_t count = tweens_.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        // Thousands of tweens and their targets lie all over the heap: ask early for
        // the memory of the tweens further on and of the targets their last step used.
        if (i + 2 * kPrefetchAhead < count) {
            const char* far = reinterpret_cast<const char*>(tweens_[i + 2 * kPrefetchAhead].get());
            __builtin_prefetch(far);
            __builtin_prefetch(far + 64);
            __builtin_prefetch(far + 128);
        }
        if (i + kPrefetchAhead < count) {
            if (const Tween* ahead = tweens_[i + kPrefetchAhead].get(); ahead && ahead->targetHint_) {
                __builtin_prefetch(ahead->targetHint_, 1);
                __builtin_prefetch(static_cast<const char*>(ahead->targetHint_) + 64, 1);
            }
        }
        Tween* tween = tweens_[i].get();
        if (tween && !tween->killed_ && !tween->owner_) tween->Step(dt);
        if (tween && !tween->killed_ && !tween->owner_) {
            if (kept != i) tweens_[kept] = std::move(tweens_[i]);
            ++kept;
        } else {
            tweens_[i].reset();
        }
    }
    if (kept != count) {
        // Tweens added during the pass move down behind the kept ones.
        std::move(tweens_.begin() + static_cast<std::ptrdiff_t>(count), tweens_.end(),
                  tweens_.begin() + static_cast<std::ptrdiff_t>(kept));
        tweens_.resize(kept + (tweens_.size() - count));
    }
    updating_ = false;
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    int killed = 0;
    for (const auto& tween : TweensOf(target)) {
        tween->Kill(complete);
        ++killed;
    }
    return killed;
}

int TweenManager::KillAll(bool complete) {
    std::vector<std::shared_ptr<Tween>> live;
    for (const auto& t : tweens_)
        if (t && !t->killed_ && !t->owner_) live.push_back(t);
    for (const auto& t : live) t->Kill(complete);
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
