/*
 * Runs timed feedback sequences and converts their steps and clips to and from stored values.
 * PlayFeedbacks starts the steps without delay, Tick starts the delayed ones and detects the end;
 * both work on the same clock, started flags and playing flag. Loading finds a step's kind by name
 * in a process-wide list, and a clip given by name goes through a resolver that has to be set
 * beforehand. A step's Play can run code that stops or destroys the player, so both loops check
 * for that after each call.
 */
#include "engine/anim/Feedback.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/anim/AnimFrame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

FeedbackSound::ClipResolver& SoundClipResolver() {
    static FeedbackSound::ClipResolver resolver;
    return resolver;
}

std::vector<FeedbackTypes::Type>& Types() {
    static std::vector<FeedbackTypes::Type> types;
    return types;
}

// The engine's own kinds, registered before the first look-up.
void EnsureEngineKinds() {
    // The initialiser of a local static runs once. Add replaces by name, so a "Sound" kind
    // registered before the first look-up is overwritten here, while one registered afterwards
    // stays.
    static const bool done = [] {
        FeedbackTypes::Register<FeedbackSound>(FeedbackSound::kKind);
        FeedbackTypes::Register<FeedbackWait>(FeedbackWait::kKind);
        return true;
    }();
    (void)done;
}

// Negative, infinite and NaN times count as 0, so a bad delay starts its step at once and a bad
// duration adds no length.
float Seconds(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

}  // namespace

// ---- clips, kinds and their codecs ---------------------------------------------------------

Value FieldCodec<FeedbackClip>::Save(const FeedbackClip& c) {
    // No clip is saved as null, which Load turns back into an empty clip without failing.
    if (!c.clip) return Value();
    ObjectRef ref;
    ref.object = c.clip.get();
    return Value(std::move(ref));
}

bool FieldCodec<FeedbackClip>::Load(const Value& v, FeedbackClip& out, const FieldLoadContext& context) {
    if (v.IsNull()) return out.clip.reset(), true;
    if (const ObjectRef* ref = v.AsRef()) {
        if (ref->fromPath) return false;
        auto* clip = dynamic_cast<AudioClip*>(context.Resolve(*ref));
        if (!clip) return false;
        // Resolve gives a raw pointer, so a share of the existing ownership is taken from the clip
        // itself. A clip no shared_ptr owns yields null, and the load fails.
        out.clip = clip->weak_from_this().lock();
        return out.clip != nullptr;
    }
    if (!v.IsString()) return false;
    auto found = FeedbackSound::FindClip(v.AsString());
    if (!found) return false;
    out.clip = std::move(found);
    return true;
}

// Find returns pointers into this vector, and push_back may move its elements, so don't keep such
// a pointer across a registration.
void FeedbackTypes::Add(Type type) {
    for (Type& t : Types()) {
        if (t.name == type.name) {
            t = std::move(type);
            return;
        }
    }
    Types().push_back(std::move(type));
}

const FeedbackTypes::Type* FeedbackTypes::Find(std::string_view name) {
    EnsureEngineKinds();
    for (const Type& t : Types())
        if (t.name == name) return &t;
    return nullptr;
}

Value FieldCodec<std::unique_ptr<Feedback>>::Save(const std::unique_ptr<Feedback>& f) {
    if (!f) return Value();
    const FeedbackTypes::Type* type = FeedbackTypes::Find(f->kind());
    if (!type) return Value();
    Value out = type->save(*f);
    Value typed = Value::MakeObject();
    typed.Set("type", Value(type->name));
    // The kind name shares one object with the step's own fields, so a kind must not declare a
    // field called "type".
    for (auto& [key, value] : out.MutableObject()) typed.Set(key, std::move(value));
    return typed;
}

bool FieldCodec<std::unique_ptr<Feedback>>::Load(const Value& v, std::unique_ptr<Feedback>& out,
                                                 const FieldLoadContext& context) {
    if (v.IsNull()) return out.reset(), true;
    const Value* kind = v.Find("type");
    if (!v.IsObject() || !kind || !kind->IsString()) return false;
    const FeedbackTypes::Type* type = FeedbackTypes::Find(kind->AsString());
    if (!type) {
        Log::Format(LogLevel::Warning, "Feedback: unknown kind '{0}'", kind->AsString());
        return false;
    }
    // Fields are loaded into a new step that replaces the old one only when none failed; on
    // failure the caller's step is untouched.
    auto step = type->create();
    if (!type->load(*step, v, context)) return false;
    out = std::move(step);
    return true;
}

// ---- FeedbackSound -------------------------------------------------------------------------

void FeedbackSound::SetClipResolver(ClipResolver resolver) {
    SoundClipResolver() = std::move(resolver);
}

std::shared_ptr<AudioClip> FeedbackSound::FindClip(std::string_view name) {
    // Calling an empty std::function throws, so with no resolver set every name simply counts as
    // not found.
    return SoundClipResolver() ? SoundClipResolver()(name) : nullptr;
}

AudioSource* FeedbackSound::EnsureSource(FeedbackPlayer& player) {
    if (AudioSource* s = source_.get()) return s;
    AudioSource* s = player.gameObject()->AddComponent<AudioSource>();
    source_ = Handle<AudioSource>(s);
    return s;
}

void FeedbackSound::Initialize(FeedbackPlayer& player) {
    EnsureSource(player);
}

void FeedbackSound::Play(FeedbackPlayer& player) {
    // Returning here leaves lastPlay at the previous request and creates no source.
    if (!clip.clip) {
        Log::Format(LogLevel::Warning, "Feedback sound '{0}' on '{1}' has no clip", label, player.gameObject()->name());
        return;
    }
    PlayAudioSource(EnsureSource(player), clip.clip, volume, pitch, startSample, mixerGroup);
}

void FeedbackSound::Stop(FeedbackPlayer&) {
    // Asks the handle directly instead of EnsureSource, so stopping a sound that never played adds
    // no component.
    if (AudioSource* s = source_.get()) s->Stop();
}

void FeedbackSound::PlayAudioSource(AudioSource* source, const std::shared_ptr<AudioClip>& playClip, float playVolume,
                                    float playPitch, int32_t timeSamples, const std::string& group) {
    // Recorded before the checks, so the request can be seen even when nothing can be played.
    lastPlay_ = {playClip, playVolume, playPitch, timeSamples, group};
    if (!source || !playClip) return;
    source->SetClip(playClip);
    source->SetVolume(playVolume);
    source->Play();
    // Converts sample frames to seconds: 22050 at 44100 Hz starts 0.5 seconds in. The frequency
    // test prevents a division by zero.
    if (timeSamples > 0 && playClip->frequency() > 0)
        source->SetTime(static_cast<float>(timeSamples) / static_cast<float>(playClip->frequency()));
}

// ---- FeedbackEvent -------------------------------------------------------------------------

uint64_t FeedbackEvent::AddListener(std::function<void()> listener) {
    // Ids start at 1, so 0 tells the caller that nothing was added, and removing id 0 has no
    // effect.
    if (!listener) return 0;
    const uint64_t id = next_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void FeedbackEvent::RemoveListener(uint64_t id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void FeedbackEvent::Invoke() {
    // A listener removed during this round is still called, and one added waits for the next
    // Invoke.
    const auto calls = listeners_;  // listeners may change the list
    for (const auto& [id, fn] : calls) {
        // Caught per listener, so one that throws a std::exception doesn't keep the later ones
        // from running.
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Format(LogLevel::Exception, "Feedback listener threw: {0}", e.what());
        }
    }
}

// ---- FeedbackPlayer ------------------------------------------------------------------------

FeedbackPlayer::FeedbackPlayer() = default;

FeedbackPlayer::~FeedbackPlayer() = default;

void FeedbackPlayer::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("initializationMode", &FeedbackPlayer::initializationMode);
    f.Add("feedbacks", &FeedbackPlayer::feedbacks_);
}

Feedback* FeedbackPlayer::feedbackAt(int index) const {
    // Null also comes back for an empty slot, since the step codec accepts null as a step.
    return index >= 0 && index < feedbackCount() ? feedbacks_[static_cast<size_t>(index)].get() : nullptr;
}

void FeedbackPlayer::Initialization() {
    for (auto& step : feedbacks_)
        if (step) step->Initialize(*this);
    initialized_ = true;
}

// Steps overlap, so the longest end counts, not the sum: a delay of 0.1 with duration 0.2 beside a
// 0.5 second wait gives 0.5.
float FeedbackPlayer::totalDuration() const {
    float total = 0;
    for (const auto& step : feedbacks_)
        if (step && step->active)
            total = std::max(total, Seconds(step->initialDelay) + Seconds(step->duration));
    return total;
}

void FeedbackPlayer::PlayFeedbacks() {
    if (!isActiveAndEnabled()) return;
    if (playing_)
        for (auto& step : feedbacks_)
            if (step) step->Stop(*this);
    playing_ = true;
    clock_ = 0;
    // Remembers what this play has started, so Tick doesn't play the undelayed steps again.
    started_.assign(feedbacks_.size(), false);
    Handle<FeedbackPlayer> self(this);
    for (size_t i = 0; i < feedbacks_.size(); ++i) {
        Feedback* step = feedbacks_[i].get();
        if (!step || !step->active || Seconds(step->initialDelay) > 0) continue;
        started_[i] = true;
        step->Play(*this);
        // The handle must be tested first: once the player is destroyed, playing_ may no longer be
        // read.
        if (!self.get() || !playing_) return;
    }
}

void FeedbackPlayer::StopFeedbacks() {
    if (!playing_) return;
    // Cleared before the steps are stopped, so a step that calls StopFeedbacks again returns at
    // once.
    playing_ = false;
    for (auto& step : feedbacks_)
        if (step) step->Stop(*this);
}

void FeedbackPlayer::Tick(float deltaSeconds) {
    if (!playing_) return;
    clock_ += Seconds(deltaSeconds);
    Handle<FeedbackPlayer> self(this);
    // Steps added since the play began are marked as started, so they stay silent until the next
    // play, though their times still count towards the total.
    if (started_.size() != feedbacks_.size()) started_.resize(feedbacks_.size(), true);
    for (size_t i = 0; i < feedbacks_.size() && i < started_.size(); ++i) {
        Feedback* step = feedbacks_[i].get();
        // With a delay of 0.1 and frames of 0.04, the step waits at 0.08 and plays at 0.12.
        if (started_[i] || !step || !step->active || Seconds(step->initialDelay) > clock_) continue;
        started_[i] = true;
        step->Play(*this);
        if (!self.get() || !playing_) return;
    }
    // Tested after the loop, so one long frame that passes several delays still plays those steps
    // before completing.
    if (clock_ >= totalDuration()) {
        playing_ = false;
        ++completedCount_;
        // Comes last because a listener may destroy the player or play it again; clearing playing_
        // after this call would cancel such a restart.
        completed.Invoke();
    }
}

void FeedbackPlayer::Awake() {
    if (initializationMode == InitializationMode::Awake) Initialization();
}

void FeedbackPlayer::Start() {
    // Skips the work when code has already called Initialization; in Awake mode there is no such
    // check.
    if (initializationMode == InitializationMode::Start && !initialized_) Initialization();
}

void FeedbackPlayer::OnEnable() {
    if (AnimFrame* frame = AnimFrame::Current()) frame->Add(this);
}

void FeedbackPlayer::OnDisable() {
    if (AnimFrame* frame = AnimFrame::Current()) frame->Remove(this);
    // Disabling abandons the sequence, and enabling again does not resume it.
    StopFeedbacks();
}

}  // namespace engine
