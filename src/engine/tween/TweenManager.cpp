#include "engine/tween/TweenManager.h"

#include <algorithm>

#include "engine/core/EngineLocal.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/EaseInline.h"
#include "engine/tween/Tweener.h"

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

TweenManager::~TweenManager() {
    // Tweens scripts still hold outlive the manager: give them back their whole state.
    for (size_t i = 0; i < tweens_.size(); ++i)
        if (tweens_[i]) Release(i);
}

void TweenManager::Add(std::shared_ptr<Tween> tween) {
    if (!tween) return;
    tween->manager_ = this;
    tween->laneIndex_ = static_cast<uint32_t>(tweens_.size());
    tween->inLane_ = false;
    tweens_.push_back(std::move(tween));
    lanes_.emplace_back();
}

void TweenManager::EnterLane(Tween& t) {
    if (!t.laneable_ || t.manager_ != this || t.target_.empty()) return;
    if (!t.started_ || !t.playing_ || !t.delayDone_ || t.playPending_ || t.complete_ || t.killed_ || t.owner_) return;
    // A pass run backwards and a pass too short to run through stay with the tween.
    if (t.loopType_ == LoopType::Yoyo && (t.loop_ % 2) == 1) return;
    if (!(t.duration_ > kTimeEpsilon)) return;
    const auto& tweener = static_cast<const Tweener&>(t);  // laneable_ is a Tweener's
    LaneEntry& e = lanes_[t.laneIndex_];
    e.elapsed = t.elapsed_;
    // The same arithmetic as Tween::Step, so that a pass ends on the same frame.
    e.passStart = static_cast<double>(t.loop_) * t.duration_;
    e.passEnd = e.passStart + t.duration_;
    e.slot = t.target_.slot();
    e.generation = t.target_.generation();
    for (int k = 0; k < 3; ++k) {
        e.start[k] = tweener.start_[k];
        e.change[k] = tweener.change_[k];
    }
    e.inverseDuration = tweener.inverseDuration_;
    e.increments = t.loopType_ == LoopType::Incremental ? static_cast<float>(t.loop_) : 0.0f;
    e.ease = t.ease_;
    e.world = tweener.property_ == Property::Position;
    e.live = true;
    t.inLane_ = true;
}

void TweenManager::LeaveLane(Tween& t) {
    LaneEntry& e = lanes_[t.laneIndex_];
    t.elapsed_ = e.elapsed;
    e.live = false;
    t.inLane_ = false;
}

// The usual step of Tween::Step and Tweener::Render for a plain move, from the lane.
inline bool TweenManager::StepLane(size_t i, double dt) {
    LaneEntry& e = lanes_[i];
    if (!e.live) return false;
    Object* object = ObjectRegistry::Lookup(e.slot, e.generation);
    const double next = e.elapsed + dt;
    if (object && next + kTimeEpsilon < e.passEnd) {
        e.elapsed = next;
        const float t = static_cast<float>(next - e.passStart) * e.inverseDuration;
        const float amount = e.increments + detail::EvaluateInline(e.ease, t);
        const Vector3 v{e.start[0] + e.change[0] * amount, e.start[1] + e.change[1] * amount,
                        e.start[2] + e.change[2] * amount};
        auto* transform = static_cast<Transform*>(object);
        if (e.world && transform->parent())
            transform->SetPosition(v);
        else
            transform->SetLocalPosition(v);
        return true;
    }
    // The target went or the pass ends: the tween's own step decides.
    LeaveLane(*tweens_[i]);
    return false;
}

void TweenManager::MoveSlot(size_t from, size_t to) {
    tweens_[to] = std::move(tweens_[from]);
    lanes_[to] = lanes_[from];
    lanes_[from].live = false;
    if (tweens_[to]) tweens_[to]->laneIndex_ = static_cast<uint32_t>(to);
}

void TweenManager::Release(size_t i) {
    Tween& t = *tweens_[i];
    t.LeaveLane();
    t.manager_ = nullptr;
    tweens_[i].reset();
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
        // Tweens outside the lane and their targets lie all over the heap: ask early
        // for the memory of those further on and of the targets their last step used.
        if (i + 2 * kPrefetchAhead < count && !lanes_[i + 2 * kPrefetchAhead].live) {
            const char* far = reinterpret_cast<const char*>(tweens_[i + 2 * kPrefetchAhead].get());
            __builtin_prefetch(far);
            __builtin_prefetch(far + 64);
            __builtin_prefetch(far + 128);
        }
        if (i + kPrefetchAhead < count && !lanes_[i + kPrefetchAhead].live) {
            if (const Tween* ahead = tweens_[i + kPrefetchAhead].get(); ahead && ahead->targetHint_) {
                __builtin_prefetch(ahead->targetHint_, 1);
                __builtin_prefetch(static_cast<const char*>(ahead->targetHint_) + 64, 1);
            }
        }
        if (StepLane(i, dt)) {
            if (kept != i) MoveSlot(i, kept);
            ++kept;
            continue;
        }
        Tween* tween = tweens_[i].get();
        if (tween && !tween->killed_ && !tween->owner_) tween->Step(dt);
        tween = tweens_[i].get();
        if (tween && !tween->killed_ && !tween->owner_) {
            EnterLane(*tween);
            if (kept != i) MoveSlot(i, kept);
            ++kept;
        } else if (tween) {
            Release(i);
        }
    }
    if (kept != count) {
        // Tweens added during the pass move down behind the kept ones.
        const size_t total = tweens_.size();
        for (size_t i = count; i < total; ++i) MoveSlot(i, kept + (i - count));
        tweens_.resize(kept + (total - count));
        lanes_.resize(tweens_.size());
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
