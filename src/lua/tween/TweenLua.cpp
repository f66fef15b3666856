// The Lua face of the tweens: Common.Utils.TweenUtil, the tween values scripts
// get back (Engine.Tween), the factories and the manager (Engine.Tweens), the
// curves and loop kinds (Engine.Ease, Engine.LoopType, Engine.RotateMode) and the
// editor-set components (Engine.TweenAnimation, Engine.TweenPathAnimation).
// See docs/lua-api.md.
#include "lua/tween/TweenLua.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenComponents.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "lua/tween/TweenUtil.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

namespace tw = engine::tween;
using Ref = tw::TweenRef;
using Util = Common::Utils::TweenUtil;
using Callback = std::function<void()>;

// A tween for Lua: nil for none.
std::optional<Ref> Out(const Ref& ref) {
    // nil instead of a dead handle lets a script test the result with a plain "if tween then".
    if (ref.expired()) return std::nullopt;
    return ref;
}
// For factories that return an owning pointer. The script gets a Ref in its place, which is locked
// anew on each use, so the tween may end while the script still holds the value.
template <typename T>
std::optional<Ref> Out(const std::shared_ptr<T>& tween) {
    if (!tween) return std::nullopt;
    return Ref(tween);
}

// Has three outcomes: a live sequence is returned, a handle whose tween is gone gives null and the
// caller then does nothing, and a live tween of another kind throws.
std::shared_ptr<tw::Sequence> SequenceOf(const Ref& ref) {
    auto sequence = std::dynamic_pointer_cast<tw::Sequence>(ref.lock());
    // The cast yields null both for a dead handle and for the wrong kind of tween; expired() tells
    // them apart, so only the real mistake is an error.
    if (!sequence && !ref.expired()) throw std::runtime_error("the tween is not a sequence");
    return sequence;
}

// Every setting and control goes through the live tween, or does nothing.
template <typename F>
Ref With(Ref& self, F&& f) {
    // t owns the tween while f runs, so a call such as Kill or Complete cannot destroy it halfway
    // through.
    if (auto t = self.lock()) f(*t);
    // The handle is returned even when the tween is gone, so a chain of settings in a script runs
    // on without an error.
    return self;
}

void BindEnums(LuaEnv& env) {
    using tw::Ease;
    // C++ enumerators have no names at run time, so each is paired with its Lua name by hand. A
    // curve added to the enum has no name in Engine.Ease until it gets a row here.
    env.Namespace("Engine").Enum<Ease>(
        "Ease", {{"Linear", Ease::Linear},       {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
                 {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
                 {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
                 {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},     {"OutQuart", Ease::OutQuart},
                 {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},     {"OutQuint", Ease::OutQuint},
                 {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},       {"OutExpo", Ease::OutExpo},
                 {"InOutExpo", Ease::InOutExpo}, {"InCirc", Ease::InCirc},         {"OutCirc", Ease::OutCirc},
                 {"InOutCirc", Ease::InOutCirc}, {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
                 {"InOutBack", Ease::InOutBack}, {"InElastic", Ease::InElastic},   {"OutElastic", Ease::OutElastic},
                 {"InOutElastic", Ease::InOutElastic}, {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
                 {"InOutBounce", Ease::InOutBounce}});
    // Restart is also what SetLoops uses when a script gives no loop kind.
    env.Namespace("Engine").Enum<tw::LoopType>(
        "LoopType",
        {{"Restart", tw::LoopType::Restart}, {"Yoyo", tw::LoopType::Yoyo}, {"Incremental", tw::LoopType::Incremental}});
    // Shortest is also what Rotate and LocalRotate use when a script gives no mode.
    env.Namespace("Engine").Enum<tw::RotateMode>(
        "RotateMode", {{"Shortest", tw::RotateMode::Shortest}, {"Beyond360", tw::RotateMode::Beyond360}});
}

void BindTweenValue(LuaEnv& env) {
    // The bound type is the handle, not the tween, so a script may keep the value after the tween
    // has ended: settings and controls then do nothing, and the playing, completion and time
    // queries answer false or 0. Settings and sequence calls return the handle for chaining, while
    // controls such as Play return nothing. Arguments a script may leave out are std::optional,
    // and their defaults are filled in here.
    env.Class<Ref>("Engine.Tween")
        // settings (each returns the tween, for chaining)
        .Method("SetEase", [](Ref& self, tw::Ease e) { return With(self, [&](tw::Tween& t) { t.SetEase(e); }); })
        .Method("SetLoops",
                [](Ref& self, int loops, std::optional<tw::LoopType> type) {
                    // t:SetLoops(3) is thus the same as t:SetLoops(3, Engine.LoopType.Restart).
                    return With(self, [&](tw::Tween& t) { t.SetLoops(loops, type.value_or(tw::LoopType::Restart)); });
                })
        .Method("SetDelay", [](Ref& self, float s) { return With(self, [&](tw::Tween& t) { t.SetDelay(s); }); })
        .Method("SetRelative",
                [](Ref& self, std::optional<bool> on) {
                    // Left out means true here, so t:SetRelative() switches it on; for Kill and
                    // Goto a left-out flag means false.
                    return With(self, [&](tw::Tween& t) { t.SetRelative(on.value_or(true)); });
                })
        .Method("SetAutoKill", [](Ref& self, bool on) { return With(self, [&](tw::Tween& t) { t.SetAutoKill(on); }); })
        .Method("OnComplete",
                [](Ref& self, Callback fn) { return With(self, [&](tw::Tween& t) { t.OnComplete(std::move(fn)); }); })
        .Method("OnKill",
                [](Ref& self, Callback fn) { return With(self, [&](tw::Tween& t) { t.OnKill(std::move(fn)); }); })
        .Method("OnPlay",
                [](Ref& self, Callback fn) { return With(self, [&](tw::Tween& t) { t.OnPlay(std::move(fn)); }); })
        // control
        .Method("Play", [](Ref& self) { With(self, [](tw::Tween& t) { t.Play(); }); })
        .Method("Pause", [](Ref& self) { With(self, [](tw::Tween& t) { t.Pause(); }); })
        .Method("Rewind", [](Ref& self) { With(self, [](tw::Tween& t) { t.Rewind(); }); })
        .Method("Restart", [](Ref& self) { With(self, [](tw::Tween& t) { t.Restart(); }); })
        .Method("Complete", [](Ref& self) { With(self, [](tw::Tween& t) { t.Complete(); }); })
        .Method("Kill",
                [](Ref& self, std::optional<bool> complete) {
                    // t:Kill() passes false; a script that wants the tween completed has to say
                    // t:Kill(true).
                    With(self, [&](tw::Tween& t) { t.Kill(complete.value_or(false)); });
                })
        .Method("Goto",
                [](Ref& self, float seconds, std::optional<bool> andPlay) {
                    // Without the second argument Goto is told not to play on from the new
                    // position.
                    With(self, [&](tw::Tween& t) { t.Goto(seconds, andPlay.value_or(false)); });
                })
        // state
        .Method("IsActive", [](const Ref& self) { return self.IsActive(); })
        .Method("IsPlaying", [](const Ref& self) {
            // Locking once and using that pointer for both the test and the call keeps the tween
            // from vanishing in between.
            auto t = self.lock();
            return t && t->IsPlaying();
        })
        .Method("IsComplete", [](const Ref& self) {
            // A tween that is gone answers false, even if it ran to its end before that. False
            // therefore does not mean "still running"; a script has to ask IsActive as well.
            auto t = self.lock();
            return t && t->IsComplete();
        })
        .Method("Duration",
                [](const Ref& self, std::optional<bool> includeLoops) {
                    // Loops are counted unless the script passes false.
                    auto t = self.lock();
                    return t ? t->Duration(includeLoops.value_or(true)) : 0.0f;
                })
        .Method("Elapsed",
                [](const Ref& self, std::optional<bool> includeLoops) {
                    // The default matches that of Duration, so Elapsed and Duration called without
                    // arguments measure the same span. Both are 0 for a tween that is gone, so a
                    // script dividing one by the other should check IsActive first.
                    auto t = self.lock();
                    return t ? t->Elapsed(includeLoops.value_or(true)) : 0.0f;
                })
        .Method("CompletedLoops", [](const Ref& self) {
            // 0 can mean that no loop has ended yet or that the tween is gone.
            auto t = self.lock();
            return t ? t->CompletedLoops() : 0;
        })
        // sequences
        .Method("Append",
                [](Ref& self, const Ref& tween) {
                    // As in the other sequence calls below, self goes through SequenceOf: adding
                    // to a plain live tween is an error, adding to a sequence that is over does
                    // nothing.
                    if (auto s = SequenceOf(self)) s->Append(tween.lock());
                    return self;
                })
        .Method("Join",
                [](Ref& self, const Ref& tween) {
                    if (auto s = SequenceOf(self)) s->Join(tween.lock());
                    return self;
                })
        .Method("Insert",
                [](Ref& self, float at, const Ref& tween) {
                    if (auto s = SequenceOf(self)) s->Insert(at, tween.lock());
                    return self;
                })
        .Method("AppendInterval",
                [](Ref& self, float seconds) {
                    if (auto s = SequenceOf(self)) s->AppendInterval(seconds);
                    return self;
                })
        .Method("AppendCallback",
                [](Ref& self, Callback fn) {
                    // If the sequence is gone, fn is not moved anywhere and is released on return,
                    // along with whatever it holds.
                    if (auto s = SequenceOf(self)) s->AppendCallback(std::move(fn));
                    return self;
                })
        .Method("InsertCallback", [](Ref& self, float at, Callback fn) {
            if (auto s = SequenceOf(self)) s->InsertCallback(at, std::move(fn));
            return self;
        });
}

void BindFactories(LuaEnv& env) {
    using engine::Transform;
    using engine::Vector3;
    // Functions that make a tween pass it through Out, so a script gets nil when there is none,
    // and chaining a setting onto that nil is a Lua error, unlike on a handle whose tween has
    // ended. The last four functions return what the manager reports instead. Scale is registered
    // twice under one name, once for a vector and once for a single number, so the type of the
    // second argument decides between them.
    env.Namespace("Engine.Tweens")
        .Function("Move", [](Transform* t, Vector3 end, float d) { return Out(tw::Move(t, end, d)); })
        .Function("LocalMove", [](Transform* t, Vector3 end, float d) { return Out(tw::LocalMove(t, end, d)); })
        .Function("MoveX", [](Transform* t, float v, float d) { return Out(tw::MoveX(t, v, d)); })
        .Function("MoveY", [](Transform* t, float v, float d) { return Out(tw::MoveY(t, v, d)); })
        .Function("MoveZ", [](Transform* t, float v, float d) { return Out(tw::MoveZ(t, v, d)); })
        .Function("LocalMoveX", [](Transform* t, float v, float d) { return Out(tw::LocalMoveX(t, v, d)); })
        .Function("LocalMoveY", [](Transform* t, float v, float d) { return Out(tw::LocalMoveY(t, v, d)); })
        .Function("LocalMoveZ", [](Transform* t, float v, float d) { return Out(tw::LocalMoveZ(t, v, d)); })
        .Function("Rotate",
                  [](Transform* t, Vector3 euler, float d, std::optional<tw::RotateMode> mode) {
                      // A script that wants turns beyond the shortest way has to pass
                      // Engine.RotateMode.Beyond360 itself.
                      return Out(tw::Rotate(t, euler, d, mode.value_or(tw::RotateMode::Shortest)));
                  })
        .Function("LocalRotate",
                  [](Transform* t, Vector3 euler, float d, std::optional<tw::RotateMode> mode) {
                      return Out(tw::LocalRotate(t, euler, d, mode.value_or(tw::RotateMode::Shortest)));
                  })
        .Function("Scale", [](Transform* t, Vector3 end, float d) { return Out(tw::Scale(t, end, d)); })
        .Function("Scale", [](Transform* t, float uniform, float d) { return Out(tw::Scale(t, uniform, d)); })
        .Function("SizeDelta",
                  [](engine::RectTransform* r, engine::Vector2 end, float d, std::optional<bool> snapping) {
                      // Snapping is off unless the script asks for it.
                      return Out(tw::SizeDelta(r, end, d, snapping.value_or(false)));
                  })
        .Function("Fade", [](engine::Graphic* g, float alpha, float d) { return Out(tw::Fade(g, alpha, d)); })
        .Function("Color", [](engine::Graphic* g, engine::Color c, float d) { return Out(tw::ColorTo(g, c, d)); })
        .Function("Sequence", [] { return Out(tw::NewSequence()); })
        .Function("KillTweensOf",
                  [](engine::Object* target, std::optional<bool> complete) {
                      // The manager is looked up on each call and not captured while binding, so
                      // the function works on whichever manager is current when the script runs.
                      return tw::TweenManager::Current().KillTweensOf(target, complete.value_or(false));
                  })
        .Function("KillAll",
                  [](std::optional<bool> complete) {
                      return tw::TweenManager::Current().KillAll(complete.value_or(false));
                  })
        .Function("IsTweening",
                  [](engine::Object* target) { return tw::TweenManager::Current().IsTweening(target); })
        .Function("ActiveCount",
                  [] { return static_cast<int>(tw::TweenManager::Current().ActiveCount()); });
}

void BindComponents(LuaEnv& env) {
    using Anim = tw::TweenAnimation;
    using PathAnim = tw::TweenPathAnimation;
    // Unlike the values from Engine.Tweens, this is the component itself: its controls are bound
    // straight to the member functions, without a handle in between, and GetTween is the way from
    // here to a single Engine.Tween.
    env.Class<Anim>("Engine.TweenAnimation")
        .Base<engine::Behaviour>()
        .Property("tweenCount", [](const Anim& a) { return static_cast<int>(a.tweenCount()); })
        .Method("GetTween",
                [](Anim& a, int index) {
                    // Indices start at 0, unlike in Lua tables: with a tweenCount of 2 they are 0
                    // and 1. Negative ones give nil before the cast, which would turn -1 into a
                    // huge size_t.
                    return index < 0 ? std::nullopt : Out(a.GetTween(static_cast<size_t>(index)));
                })
        .Method("Play", &Anim::Play)
        .Method("Pause", &Anim::Pause)
        .Method("Rewind", &Anim::Rewind)
        .Method("Restart", &Anim::Restart)
        .Method("Complete", &Anim::Complete)
        .Method("IsPlaying", &Anim::IsPlaying);
    // The fields are bound directly, so a write from a script changes the component at once.
    // Listener ids cross into Lua as signed integers. RemoveListener answers false for 0 and
    // negative ids before casting back, since -1 would otherwise become the largest unsigned id.
    env.Class<PathAnim>("Engine.TweenPathAnimation")
        .Base<engine::Behaviour>()
        .Field("waypoints", &PathAnim::waypoints)
        .Field("duration", &PathAnim::duration)
        .Field("hasOnPlay", &PathAnim::hasOnPlay)
        .Field("hasOnComplete", &PathAnim::hasOnComplete)
        .Method("GetTween", [](PathAnim& p) { return Out(p.GetTween()); })
        .Method("Play", &PathAnim::Play)
        .Method("Pause", &PathAnim::Pause)
        .Method("Rewind", &PathAnim::Rewind)
        .Method("Restart", &PathAnim::Restart)
        .Method("Complete", &PathAnim::Complete)
        .Method("IsPlaying", &PathAnim::IsPlaying)
        .Method("AddOnPlayListener",
                [](PathAnim& p, Callback fn) { return static_cast<int64_t>(p.AddOnPlayListener(std::move(fn))); })
        .Method("AddOnCompleteListener",
                [](PathAnim& p, Callback fn) { return static_cast<int64_t>(p.AddOnCompleteListener(std::move(fn))); })
        .Method("RemoveListener",
                [](PathAnim& p, int64_t id) { return id > 0 && p.RemoveListener(static_cast<uint64_t>(id)); })
        .Method("RemoveAllListeners", &PathAnim::RemoveAllListeners);
}

void BindTweenUtil(LuaEnv& env) {
    using engine::GameObject;
    using engine::Vector3;
    using Cmd = std::optional<std::string>;
    // These are statics, so scripts call them with a dot and no self. Cmd is an optional string:
    // nil or a left-out argument arrives as nullopt, not as an empty command. Functions with a
    // tween to hand back pass it through Out and may return nil; the others, such as TweenPath and
    // DoTipsNote, return nothing.
    env.Class<Util>("Common.Utils.TweenUtil")
        .Static("PlayTween", [](GameObject* go, Cmd cmd) { Util::PlayTween(go, cmd); })
        .Static("PlayDoPath",
                [](GameObject* go, Cmd onPlay, Cmd onComplete, Cmd playPara, Cmd completePara) {
                    // PlayDoPath takes plain strings, so nil becomes "". An empty command stands
                    // for an event that is not wanted, so a script can pass nil for onPlay and
                    // still be told of the end.
                    Util::PlayDoPath(go, onPlay.value_or(""), onComplete.value_or(""), playPara.value_or(""),
                                     completePara.value_or(""));
                })
        .Static("TweenMoveY", [](GameObject* go, Cmd cmd) { return Out(Util::TweenMoveY(go, cmd)); })
        .Static("RestartTween", [](GameObject* go) { Util::RestartTween(go); })
        .Static("IsTweenPlaying", [](GameObject* go) { return Util::IsTweenPlaying(go); })
        .Static("TweenLocalMoveX",
                [](GameObject* go, float offset, float d, Cmd cmd) {
                    // The number is added to the current local x: from 10, an offset of 40 ends at
                    // 50.
                    return Out(Util::TweenLocalMoveX(go, offset, d, cmd));
                })
        .Static("TweenMove",
                [](GameObject* go, Vector3 end, float d, Cmd cmd, std::optional<bool> isRotate) {
                    // Without isRotate the object keeps the way it faces; with true it turns
                    // towards the end at once.
                    return Out(Util::TweenMove(go, end, d, cmd, isRotate.value_or(false)));
                })
        .Static("TweenRotate",
                [](GameObject* go, Vector3 end, float d, Cmd cmd) { return Out(Util::TweenRotate(go, end, d, cmd)); })
        .Static("TweenRotateCallback",
                [](GameObject* go, Vector3 end, float d, Callback callback) {
                    // The end is reported to this function in place of a posted event, so there is
                    // no command to pass.
                    return Out(Util::TweenRotateCallback(go, end, d, std::move(callback)));
                })
        .Static("TweenRotateLocal",
                [](GameObject* go, Vector3 end, float d, Cmd cmd) {
                    return Out(Util::TweenRotateLocal(go, end, d, cmd));
                })
        .Static("TweenGuideChange",
                [](engine::RectTransform* tran, engine::Vector2 goal, float w, float h) {
                    // w and h are the size the rect is given at once, goal the size it ends with:
                    // with {333, 77}, 100, 50 it runs from 100 by 50 to 333 by 77.
                    return Out(Util::TweenGuideChange(tran, goal, w, h));
                })
        .Static("TweenPath",
                [](GameObject* go, std::vector<Vector3> path, float d, Cmd cmd) { Util::TweenPath(go, path, d, cmd); })
        .Static("DoTipsNote", [](GameObject* go, engine::Text* txt, Cmd cmd) { Util::DoTipsNote(go, txt, cmd); })
        .Static("DoFlyIconsMove", [](GameObject* node, Vector3 posFrom, GameObject* goal, Cmd cmd) {
            // No tween is returned, so a script cannot pause or kill the flight through a handle;
            // the command is its notice of the end.
            Util::DoFlyIconsMove(node, posFrom, goal, cmd);
        });
}

}  // namespace

// The one entry point of this binder; the five steps it runs are local to the file. The enums and
// the Engine.Tween class come first because the functions registered after them take or return
// those types. It can be listed among the binders of a Lua environment, since it takes nothing but
// the environment.
void BindTweens(LuaEnv& env) {
    BindEnums(env);
    BindTweenValue(env);
    BindFactories(env);
    BindComponents(env);
    BindTweenUtil(env);
}

}  // namespace Framework::Lua
