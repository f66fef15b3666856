#include "lua/tween/TweenUtil.h"

#include <cmath>
#include <memory>
#include <random>

#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenComponents.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Text.h"
#include "lua/LuaManager.h"

namespace Common::Utils {

namespace tw = engine::tween;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kMoveYRise = 60.0f;
constexpr float kGuideChangeSeconds = 0.5f;
constexpr int kPathResolution = 20;

struct RandomState {
    std::mt19937 generator{20240607u};
    TweenUtil::RandomSource source;
};

RandomState& Random() {
    static engine::EngineLocal<RandomState> state;
    return state.get();
}

float Uniform01() {
    RandomState& r = Random();
    if (r.source) {
        const float v = r.source();
        return v >= 0.0f && v < 1.0f ? v : 0.0f;
    }
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(r.generator);
}

// Posts a script event through the host: [name, payload...].
void Post(std::vector<Framework::Lua::LuaValue> event) {
    if (LuaManager* host = LuaManager::Instance()) (void)host->DispathcLuaEvent(event);
}

// The completion callback that posts `cmd`; none for no command.
tw::Tween::Callback Poster(const TweenUtil::Command& cmd) {
    if (!cmd) return nullptr;
    return [name = *cmd] { Post({name}); };
}

bool Present(const engine::GameObject* go, const char* operation, const char* what = "object") {
    if (go) return true;
    engine::Log::Format(engine::LogLevel::Error, "TweenUtil.{0}: no {1}", operation, what);
    return false;
}

// The first tween of the object's animation component, or null (logged).
std::shared_ptr<tw::Tween> FirstTween(engine::GameObject* go, const char* operation) {
    if (!Present(go, operation)) return nullptr;
    auto* animation = go->GetComponent<tw::TweenAnimation>();
    std::shared_ptr<tw::Tween> tween = animation ? animation->GetTween(0) : nullptr;
    if (!tween)
        engine::Log::Format(engine::LogLevel::Error, "TweenUtil.{0}: '{1}' has no tween", operation, go->name());
    return tween;
}

TweenUtil::TweenRef Finish(const std::shared_ptr<tw::Tween>& tween, const TweenUtil::Command& cmd) {
    if (!tween) return {};
    tween->OnComplete(Poster(cmd));
    return tween;
}

// The rotation looking along `direction` with the world up axis.
engine::Quaternion Facing(engine::Vector3 direction) {
    return engine::Quaternion::LookRotation(direction, engine::Vector3::Up());
}

}  // namespace

void TweenUtil::SetRandomSource(RandomSource source) { Random().source = std::move(source); }

void TweenUtil::PlayTween(engine::GameObject* go, const Command& cmd) {
    auto tween = FirstTween(go, "PlayTween");
    if (!tween) return;
    tween->Play();
    tween->OnComplete(Poster(cmd));
}

void TweenUtil::RestartTween(engine::GameObject* go) {
    if (auto tween = FirstTween(go, "RestartTween")) tween->Rewind();
}

bool TweenUtil::IsTweenPlaying(engine::GameObject* go) {
    auto tween = FirstTween(go, "IsTweenPlaying");
    return tween && tween->IsPlaying();
}

void TweenUtil::PlayDoPath(engine::GameObject* go, const std::string& onPlay, const std::string& onComplete,
                           const std::string& playPara, const std::string& completePara) {
    if (!Present(go, "PlayDoPath")) return;
    auto* path = go->GetComponent<tw::TweenPathAnimation>();
    if (!path) {
        engine::Log::Format(engine::LogLevel::Error, "TweenUtil.PlayDoPath: '{0}' has no path tween", go->name());
        return;
    }
    tw::TweenPathAnimation::Listener playListener, completeListener;
    if (path->hasOnPlay && !onPlay.empty()) playListener = [onPlay, playPara] { Post({onPlay, playPara}); };
    if (path->hasOnComplete && !onComplete.empty())
        completeListener = [onComplete, completePara] { Post({onComplete, completePara}); };
    path->SetOnPlayListener(kPlayDoPathKey, std::move(playListener));
    path->SetOnCompleteListener(kPlayDoPathKey, std::move(completeListener));
    path->Play();
}

TweenUtil::TweenRef TweenUtil::TweenMoveY(engine::GameObject* go, const Command& cmd) {
    if (!Present(go, "TweenMoveY")) return {};
    // Relative: the end value is what is added to the start, so the object rises by 60.
    auto tween = tw::MoveY(go->transform(), kMoveYRise, 1.0f);
    if (tween) tween->SetRelative(true);
    return Finish(tween, cmd);
}

TweenUtil::TweenRef TweenUtil::TweenLocalMoveX(engine::GameObject* go, float offset, float duration,
                                               const Command& cmd) {
    if (!Present(go, "TweenLocalMoveX")) return {};
    engine::Transform* t = go->transform();
    return Finish(tw::LocalMoveX(t, t->localPosition().x + offset, duration), cmd);
}

TweenUtil::TweenRef TweenUtil::TweenMove(engine::GameObject* go, engine::Vector3 endValue, float duration,
                                         const Command& cmd, bool isRotate) {
    if (!Present(go, "TweenMove")) return {};
    engine::Transform* t = go->transform();
    if (isRotate) t->SetRotation(Facing(endValue - t->position()));
    auto tween = tw::Move(t, endValue, duration);
    if (tween) tween->SetEase(tw::Ease::Linear);
    return Finish(tween, cmd);
}

namespace {
std::shared_ptr<tw::Tweener> RotateToFace(engine::GameObject* go, engine::Vector3 direction, float duration) {
    auto tween = tw::Rotate(go->transform(), Facing(direction).EulerAngles(), duration, tw::RotateMode::Shortest);
    if (tween) tween->SetLoops(1);
    return tween;
}
}  // namespace

TweenUtil::TweenRef TweenUtil::TweenRotate(engine::GameObject* go, engine::Vector3 endValue, float duration,
                                           const Command& cmd) {
    if (!Present(go, "TweenRotate")) return {};
    return Finish(RotateToFace(go, endValue, duration), cmd);
}

TweenUtil::TweenRef TweenUtil::TweenRotateCallback(engine::GameObject* go, engine::Vector3 endValue, float duration,
                                                   std::function<void()> callback) {
    if (!Present(go, "TweenRotateCallback")) return {};
    auto tween = RotateToFace(go, endValue, duration);
    if (tween) tween->OnComplete(std::move(callback));
    return tween;
}

TweenUtil::TweenRef TweenUtil::TweenRotateLocal(engine::GameObject* go, engine::Vector3 endValue, float duration,
                                                const Command& cmd) {
    if (!Present(go, "TweenRotateLocal")) return {};
    auto tween = tw::LocalRotate(go->transform(), endValue, duration, tw::RotateMode::Beyond360);
    if (tween) tween->SetEase(tw::Ease::InOutCirc);
    return Finish(tween, cmd);
}

TweenUtil::TweenRef TweenUtil::TweenGuideChange(engine::RectTransform* tran, engine::Vector2 goalSize,
                                                float defaultWidth, float defaultHight) {
    if (!tran) {
        engine::Log::Error("TweenUtil.TweenGuideChange: no rect transform");
        return {};
    }
    tran->SetSizeDelta({defaultWidth, defaultHight});
    return tw::SizeDelta(tran, goalSize, kGuideChangeSeconds, true);
}

void TweenUtil::TweenPath(engine::GameObject* go, const std::vector<engine::Vector3>& path, float duration,
                          const Command& cmd) {
    if (!Present(go, "TweenPath")) return;
    auto* body = go->GetComponent<engine::Rigidbody>();
    if (!body) {
        engine::Log::Format(engine::LogLevel::Error, "TweenUtil.TweenPath: '{0}' has no physics body", go->name());
        return;
    }
    if (path.empty()) {
        engine::Log::Format(engine::LogLevel::Error, "TweenUtil.TweenPath: no points for '{0}'", go->name());
        return;
    }
    tw::TweenManager::Current().KillTweensOf(body);
    tw::PathOptions options;
    options.type = tw::PathType::CatmullRom;
    options.resolution = kPathResolution;
    options.closed = false;
    options.orientToPath = true;
    options.lookAhead = 0;
    options.lockPosition = tw::kAxisNone;
    options.lockRotation = tw::kAxisNone;
    auto tween = tw::PathTo(std::make_unique<tw::BodyPathMover>(body), path, duration, options);
    if (!tween) return;
    tween->SetLoops(1);
    Finish(tween, cmd);
}

void TweenUtil::DoTipsNote(engine::GameObject* go, engine::Text* txt, const Command& cmd) {
    if (!Present(go, "DoTipsNote") || !txt) {
        if (go) engine::Log::Error("TweenUtil.DoTipsNote: no text");
        return;
    }
    auto sequence = tw::NewSequence();
    sequence->Append(tw::LocalMoveY(go->transform(), 100, 0.5f)).Join(tw::Fade(txt, 0, 1.0f));
    if (auto post = Poster(cmd)) sequence->AppendCallback(std::move(post));
}

void TweenUtil::DoFlyIconsMove(engine::GameObject* node, engine::Vector3 posFrom, engine::GameObject* goal,
                               const Command& cmd) {
    if (!Present(node, "DoFlyIconsMove", "icon") || !Present(goal, "DoFlyIconsMove", "goal")) return;
    engine::Transform* icon = node->transform();
    icon->SetPosition(posFrom);
    const float angle = Uniform01() * kTwoPi;
    const float radius = 0.2f + Uniform01() * 0.8f;
    const engine::Vector3 offset{radius * std::cos(angle), radius * std::sin(angle), 0};
    const engine::Vector3 target = goal->transform()->position();

    auto flight = tw::NewSequence();
    flight->Append(tw::Move(icon, posFrom + offset, 0.1f)).AppendInterval(0.05f).Append(tw::Move(icon, target, 0.4f));
    engine::Handle<engine::GameObject> iconObject(node), goalObject(goal);
    flight->OnComplete([iconObject, goalObject, post = Poster(cmd)] {
        if (engine::GameObject* n = iconObject.get()) n->SetActive(false);
        if (engine::GameObject* g = goalObject.get()) {
            auto pulse = tw::NewSequence();
            pulse->Append(tw::Scale(g->transform(), 1.1f, 0.1f)).Append(tw::Scale(g->transform(), 1.0f, 0.1f));
        }
        if (post) post();
    });
}

}  // namespace Common::Utils
