/*
 * Turns the saved settings of two components into live tweens and passes playback calls on to
 * them. Each component's Build does its work once, from Start or from whichever playback call or
 * query comes first; fields changed after that no longer reach the tweens. TweenAnimation keeps
 * one slot per spec and applies each call to the whole list, while TweenPathAnimation keeps a
 * single tween and feeds its play and complete events to two listener lists. OnDestroy kills what
 * was made but leaves built_ set, so nothing is made again afterwards. The axis-set text
 * conversions serve the AxisSet field codec.
 */
#include "engine/tween/TweenComponents.h"

#include <algorithm>

#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Graphic.h"

namespace engine::tween {

// ---- axis sets -----------------------------------------------------------------------------------

std::optional<uint8_t> AxesFromText(std::string_view text) {
    // Empty text yields an empty set, which differs from nullopt. Repeated letters set the same
    // bit again, so "xzx" equals "XZ", while one foreign letter, as in "xw", rejects the whole
    // text.
    uint8_t bits = 0;
    for (char c : text) {
        switch (c) {
            case 'x': case 'X': bits |= kAxisX; break;
            case 'y': case 'Y': bits |= kAxisY; break;
            case 'z': case 'Z': bits |= kAxisZ; break;
            default: return std::nullopt;
        }
    }
    return bits;
}

// Letters come out in fixed X, Y, Z order whatever the input order was: "zx" read by AxesFromText
// is written back as "XZ". Bits beyond the three axes are dropped.
std::string AxesText(uint8_t bits) {
    std::string out;
    if (bits & kAxisX) out += 'X';
    if (bits & kAxisY) out += 'Y';
    if (bits & kAxisZ) out += 'Z';
    return out;
}

// ---- TweenAnimation -----------------------------------------------------------------------------

void TweenSpec::DeclareFields(RecordFields<TweenSpec>& f) {
    f.Add("kind", &TweenSpec::kind);
    f.Add("target", &TweenSpec::target);
    f.Add("endValue", &TweenSpec::endValue);
    f.Add("endFloat", &TweenSpec::endFloat);
    f.Add("endColor", &TweenSpec::endColor);
    f.Add("duration", &TweenSpec::duration);
    f.Add("delay", &TweenSpec::delay);
    f.Add("ease", &TweenSpec::ease);
    f.Add("loops", &TweenSpec::loops);
    f.Add("loopType", &TweenSpec::loopType);
    f.Add("relative", &TweenSpec::relative);
    f.Add("snapping", &TweenSpec::snapping);
    f.Add("beyond360", &TweenSpec::beyond360);
    f.Add("autoPlay", &TweenSpec::autoPlay);
    f.Add("autoKill", &TweenSpec::autoKill);
    f.Add("id", &TweenSpec::id);
}

void TweenAnimation::DeclareFields(FieldList& f) {
    // This static function hides the base one, so the inherited fields are declared only because
    // of this call.
    Behaviour::DeclareFields(f);
    f.Add("tweens", &TweenAnimation::tweens);
}

std::shared_ptr<Tween> TweenAnimation::Make(const TweenSpec& spec) {
    // An empty handle means the component's own object, but a set handle that no longer resolves
    // is an error. Without this check the second case would leave `go` null and the transform()
    // call below would dereference it.
    if (!spec.target.empty() && !spec.target.get()) {
        Log::Format(LogLevel::Error, "TweenAnimation on '{0}': the target of a tween is gone", name());
        return nullptr;
    }
    GameObject* go = spec.target.empty() ? gameObject() : spec.target.get();
    Transform* t = go->transform();
    // Only the Rotate and LocalRotate cases use the mode.
    const RotateMode mode = spec.beyond360 ? RotateMode::Beyond360 : RotateMode::Shortest;
    const float d = spec.duration;
    std::shared_ptr<Tweener> tween;
    switch (spec.kind) {
        case TweenKind::Move: tween = Move(t, spec.endValue, d); break;
        case TweenKind::MoveX: tween = MoveX(t, spec.endFloat, d); break;
        case TweenKind::MoveY: tween = MoveY(t, spec.endFloat, d); break;
        case TweenKind::MoveZ: tween = MoveZ(t, spec.endFloat, d); break;
        case TweenKind::LocalMove: tween = LocalMove(t, spec.endValue, d); break;
        case TweenKind::LocalMoveX: tween = LocalMoveX(t, spec.endFloat, d); break;
        case TweenKind::LocalMoveY: tween = LocalMoveY(t, spec.endFloat, d); break;
        case TweenKind::LocalMoveZ: tween = LocalMoveZ(t, spec.endFloat, d); break;
        case TweenKind::Rotate: tween = Rotate(t, spec.endValue, d, mode); break;
        case TweenKind::LocalRotate: tween = LocalRotate(t, spec.endValue, d, mode); break;
        case TweenKind::Scale: tween = Scale(t, spec.endValue, d); break;
        // A missing rect transform is logged and leaves `tween` null, so the check after the
        // switch returns null for this spec alone; the other specs are still made.
        case TweenKind::SizeDelta:
            if (auto* rect = go->rectTransform())
                tween = SizeDelta(rect, spec.endValue.xy(), d);
            else
                Log::Format(LogLevel::Error, "TweenAnimation on '{0}': SizeDelta needs a rect transform on '{1}'",
                            name(), go->name());
            break;
        case TweenKind::Color:
        case TweenKind::Fade:
            if (auto* graphic = go->GetComponent<Graphic>())
                tween = spec.kind == TweenKind::Color ? ColorTo(graphic, spec.endColor, d)
                                                      : Fade(graphic, spec.endFloat, d);
            else
                Log::Format(LogLevel::Error, "TweenAnimation on '{0}': {1} needs a graphic on '{2}'", name(),
                            spec.kind == TweenKind::Color ? "Color" : "Fade", go->name());
            break;
    }
    // Catches the logged failures above, a kind outside the switch and a factory that returned
    // nothing.
    if (!tween) return nullptr;
    tween->SetSnapping(spec.snapping);
    tween->SetEase(spec.ease).SetLoops(spec.loops, spec.loopType).SetDelay(spec.delay);
    tween->SetRelative(spec.relative).SetAutoKill(spec.autoKill);
    // With autoPlay set, the tween is simply left in the state its factory gave it.
    if (!spec.autoPlay) tween->Pause();
    return tween;
}

void TweenAnimation::Build() {
    if (built_) return;
    // Set before the work, so a spec that fails is not retried on every call and a nested Build
    // returns at once.
    built_ = true;
    made_.clear();
    made_.reserve(tweens.size());
    // Failed specs are stored as null rather than skipped, which keeps made_[i] matching
    // tweens[i]. Every loop over made_ therefore tests for null.
    for (const TweenSpec& spec : tweens) made_.push_back(Make(spec));
}

std::shared_ptr<Tween> TweenAnimation::GetTween(size_t index) {
    Build();
    // Checked against made_, not `tweens`, because specs may have been added since the build;
    // those yield null.
    return index < made_.size() ? made_[index] : nullptr;
}

void TweenAnimation::Play() {
    Build();
    for (const auto& t : made_)
        if (t) t->Play();
}

void TweenAnimation::Pause() {
    Build();
    for (const auto& t : made_)
        if (t) t->Pause();
}

void TweenAnimation::Rewind() {
    Build();
    // The later tweens first, so that tweens of one property end at the first one's start.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (*it) (*it)->Rewind();
}

void TweenAnimation::Restart() {
    // The whole list is rewound before anything plays. Restarting tweens one by one would lose the
    // reverse order that Rewind relies on when several tweens share a property.
    Rewind();
    for (const auto& t : made_)
        if (t) t->Play();
}

void TweenAnimation::Complete() {
    Build();
    for (const auto& t : made_)
        if (t) t->Complete();
}

bool TweenAnimation::IsPlaying() {
    // Even this query makes the tweens if they do not exist yet.
    Build();
    return std::ranges::any_of(made_, [](const auto& t) { return t && t->IsPlaying(); });
}

void TweenAnimation::OnDestroy() {
    // Callers of GetTween may share ownership, so dropping the pointers would not be enough to
    // stop the tweens. No Build here: a component that never built has nothing to kill.
    for (const auto& t : made_)
        if (t) t->Kill();
    made_.clear();
}

// ---- TweenPathAnimation -------------------------------------------------------------------------

void TweenPathAnimation::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("waypoints", &TweenPathAnimation::waypoints);
    f.Add("duration", &TweenPathAnimation::duration);
    f.Add("delay", &TweenPathAnimation::delay);
    f.Add("ease", &TweenPathAnimation::ease);
    f.Add("loops", &TweenPathAnimation::loops);
    f.Add("loopType", &TweenPathAnimation::loopType);
    f.Add("pathType", &TweenPathAnimation::pathType);
    f.Add("resolution", &TweenPathAnimation::resolution);
    f.Add("closed", &TweenPathAnimation::closed);
    f.Add("relative", &TweenPathAnimation::relative);
    f.Add("orientToPath", &TweenPathAnimation::orientToPath);
    f.Add("lookAhead", &TweenPathAnimation::lookAhead);
    // Both locks are saved as letters, such as "XZ", and load from letters or from a mask number 0
    // to 7.
    f.Add("lockPosition", &TweenPathAnimation::lockPosition);
    f.Add("lockRotation", &TweenPathAnimation::lockRotation);
    f.Add("autoPlay", &TweenPathAnimation::autoPlay);
    f.Add("autoKill", &TweenPathAnimation::autoKill);
    f.Add("hasOnPlay", &TweenPathAnimation::hasOnPlay);
    f.Add("hasOnComplete", &TweenPathAnimation::hasOnComplete);
}

void TweenPathAnimation::Build() {
    if (built_) return;
    built_ = true;
    PathOptions options;
    options.type = pathType;
    options.resolution = resolution;
    options.closed = closed;
    options.orientToPath = orientToPath;
    options.lookAhead = lookAhead;
    options.lockPosition = lockPosition.bits;
    options.lockRotation = lockRotation.bits;
    // The object's body moves when it has one, else its transform.
    auto tween = PathTo(MoverFor(gameObject()), waypoints, duration, options);
    // built_ is already set, so after a failure tween_ stays null and the playback methods do
    // nothing.
    if (!tween) return;
    tween->SetEase(ease).SetLoops(loops, loopType).SetDelay(delay);
    tween->SetRelative(relative).SetAutoKill(autoKill);
    // The listeners are reached through the component's handle: they go with it.
    Handle<TweenPathAnimation> self(this);
    // The enabling flag is read when the event fires, so switching hasOnPlay after the build still
    // takes effect; the same goes for hasOnComplete.
    tween->OnPlay([self] {
        if (TweenPathAnimation* c = self.get(); c && c->hasOnPlay) c->Raise(c->onPlay_);
    });
    tween->OnComplete([self] {
        if (TweenPathAnimation* c = self.get(); c && c->hasOnComplete) c->Raise(c->onComplete_);
    });
    if (!autoPlay) tween->Pause();
    tween_ = std::move(tween);
}

void TweenPathAnimation::Raise(const std::vector<Entry>& listeners) {
    // A listener may add or remove listeners: call the ones there when the event began.
    const std::vector<Entry> calling = listeners;
    // A listener removed by an earlier one is still called this time, and one added is first
    // called at the next event. Empty listeners are skipped because calling an empty std::function
    // throws.
    for (const Entry& e : calling)
        if (e.listener) e.listener();
}

std::shared_ptr<Tween> TweenPathAnimation::GetTween() {
    Build();
    return tween_;
}

void TweenPathAnimation::Play() {
    if (auto t = GetTween()) t->Play();
}

void TweenPathAnimation::Pause() {
    if (auto t = GetTween()) t->Pause();
}

void TweenPathAnimation::Rewind() {
    if (auto t = GetTween()) t->Rewind();
}

void TweenPathAnimation::Restart() {
    if (auto t = GetTween()) t->Restart();
}

void TweenPathAnimation::Complete() {
    if (auto t = GetTween()) t->Complete();
}

bool TweenPathAnimation::IsPlaying() {
    auto t = GetTween();
    return t && t->IsPlaying();
}

TweenPathAnimation::ListenerId TweenPathAnimation::AddOnPlayListener(Listener listener) {
    // Both events draw from one counter, so an id is unique across the two lists and
    // RemoveListener needs nothing else. Counting starts at 1, leaving 0 free for SetKeyed to mean
    // "no listener".
    const ListenerId id = nextId_++;
    onPlay_.push_back({id, std::move(listener), {}});
    return id;
}

TweenPathAnimation::ListenerId TweenPathAnimation::AddOnCompleteListener(Listener listener) {
    const ListenerId id = nextId_++;
    onComplete_.push_back({id, std::move(listener), {}});
    return id;
}

TweenPathAnimation::ListenerId TweenPathAnimation::SetKeyed(std::vector<Entry>& list, std::string_view key,
                                                           Listener listener) {
    // Erasing comes before the empty-listener test, since that is how an empty listener removes
    // its key. A replacement gets a new id and goes to the end of the call order; the old id then
    // matches nothing.
    if (!key.empty()) std::erase_if(list, [key](const Entry& e) { return e.key == key; });
    if (!listener) return 0;
    const ListenerId id = nextId_++;
    list.push_back({id, std::move(listener), std::string(key)});
    return id;
}

TweenPathAnimation::ListenerId TweenPathAnimation::SetOnPlayListener(std::string_view key, Listener listener) {
    return SetKeyed(onPlay_, key, std::move(listener));
}

TweenPathAnimation::ListenerId TweenPathAnimation::SetOnCompleteListener(std::string_view key, Listener listener) {
    return SetKeyed(onComplete_, key, std::move(listener));
}

bool TweenPathAnimation::RemoveListener(ListenerId id) {
    // Pointers let one loop erase from the member lists themselves. Ids are unique, so the first
    // match ends the search.
    for (auto* list : {&onPlay_, &onComplete_}) {
        auto it = std::ranges::find_if(*list, [id](const Entry& e) { return e.id == id; });
        if (it != list->end()) {
            list->erase(it);
            return true;
        }
    }
    return false;
}

void TweenPathAnimation::RemoveAllListeners() {
    onPlay_.clear();
    onComplete_.clear();
}

void TweenPathAnimation::OnDestroy() {
    // Null when the path was never built or could not be made. Kill comes before the reset because
    // others may still hold the tween.
    if (tween_) tween_->Kill();
    tween_.reset();
    RemoveAllListeners();
}

// ---- registration ---------------------------------------------------------------------------------

void RegisterTweenComponentTypes() {
    ComponentTypes::Register<TweenAnimation>();
    ComponentTypes::Register<TweenPathAnimation>();
}

}  // namespace engine::tween
