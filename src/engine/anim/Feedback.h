#pragma once
// Feedback effects: a FeedbackPlayer ("FeedbackPlayer") plays a sequence of feedback
// steps (a sound, a wait, ...) on the frame clock and tells its completion listeners
// when the sequence has run.
//
//   auto* player = go->AddComponent<engine::FeedbackPlayer>();
//   auto& sound = player->Add<engine::FeedbackSound>();
//   sound.clip.clip = coinClip;  sound.volume = 0.8f;  sound.initialDelay = 0.1f;
//   player->Add<engine::FeedbackWait>().duration = 0.5f;
//   player->completed.AddListener([] { ... });
//   player->Initialization();                 // optional: prepares the steps (their sources)
//   player->PlayFeedbacks();
//
// Playing starts the player's clock at 0: each active step plays once its
// `initialDelay` has passed (steps without delay inside PlayFeedbacks), and once the
// clock has reached the longest `initialDelay + duration` of the active steps the
// player completes: it stops playing and calls the completion listeners (in the
// frame update that reaches the end; never inside PlayFeedbacks, so a sequence of
// length 0 completes in the next update).
// Playing again restarts the sequence; StopFeedbacks stops every step without
// completing. The clock moves after the behaviours' Update (engine/anim/AnimFrame.h).
//
// Kinds of steps are registered by name (FeedbackTypes::Register<T>("Name")), so
// object trees carry them: "feedbacks": [{"type": "Sound", "volume": 0.5, ...}].
// The engine's kinds: "Sound" (FeedbackSound) and "Wait" (FeedbackWait).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace engine {

class FeedbackPlayer;

// One step of a feedback sequence.
class Feedback {
  public:
    virtual ~Feedback() = default;
    // The registered kind name.
    virtual const char* kind() const = 0;

    std::string label;
    bool active = true;
    float initialDelay = 0;  // seconds after the player starts
    float duration = 0;      // seconds the step lasts

    // Prepares the step (the player's Initialization).
    virtual void Initialize(FeedbackPlayer& /*player*/) {}
    virtual void Play(FeedbackPlayer& player) = 0;
    virtual void Stop(FeedbackPlayer& /*player*/) {}

    // A member of a base class as a member of the kind T (record fields name T's members).
    template <typename T, typename M, typename C>
    static M T::*Member(M C::*member) {
        return static_cast<M T::*>(member);
    }
    // The fields every step has: "label", "active", "initialDelay", "duration".
    template <typename T>
    static void DeclareBaseFields(RecordFields<T>& f) {
        f.Add("label", Member<T>(&Feedback::label));
        f.Add("active", Member<T>(&Feedback::active));
        f.Add("initialDelay", Member<T>(&Feedback::initialDelay));
        f.Add("duration", Member<T>(&Feedback::duration));
    }
};

// A clip reference of a feedback step: in object trees a name, found through the
// resolver set with FeedbackSound::SetClipResolver (none is installed by default).
struct FeedbackClip {
    std::shared_ptr<AudioClip> clip;
};
template <>
struct FieldCodec<FeedbackClip> {
    static Value Save(const FeedbackClip& c);
    static bool Load(const Value& v, FeedbackClip& out, const FieldLoadContext& context);
};

// Plays a clip on an audio source of the player's object (made on first need). What
// was last asked of the source is kept (lastPlay) for tools and tests.
class FeedbackSound : public Feedback {
  public:
    static constexpr const char* kKind = "Sound";
    const char* kind() const override { return kKind; }

    FeedbackClip clip;
    float volume = 1;
    float pitch = 1;
    int32_t startSample = 0;  // the sample frame playback starts at
    std::string mixerGroup;   // the mixer group's name ("": none)

    struct PlayRecord {
        std::shared_ptr<AudioClip> clip;
        float volume = 0;
        float pitch = 0;
        int32_t timeSamples = 0;
        std::string mixerGroup;
    };
    const PlayRecord& lastPlay() const { return lastPlay_; }
    AudioSource* source() const { return source_.get(); }

    void Initialize(FeedbackPlayer& player) override;
    void Play(FeedbackPlayer& player) override;
    void Stop(FeedbackPlayer& player) override;

    // Plays `clip` on `source` with these values: the step's one way to the sound, so
    // kinds that change how sounds play override it. The source has no pitch or mixer
    // routing headless; both are kept in lastPlay.
    virtual void PlayAudioSource(AudioSource* source, const std::shared_ptr<AudioClip>& clip, float volume,
                                 float pitch, int32_t timeSamples, const std::string& mixerGroup);

    using ClipResolver = std::function<std::shared_ptr<AudioClip>(std::string_view name)>;
    static void SetClipResolver(ClipResolver resolver);
    static std::shared_ptr<AudioClip> FindClip(std::string_view name);

    // Its fields ("clip", "volume", "pitch", "startSample", "mixerGroup" and the base
    // fields) for T, FeedbackSound or a kind derived from it.
    template <typename T>
    static void DeclareSoundFields(RecordFields<T>& f) {
        DeclareBaseFields(f);
        f.Add("clip", Member<T>(&FeedbackSound::clip));
        f.Add("volume", Member<T>(&FeedbackSound::volume));
        f.Add("pitch", Member<T>(&FeedbackSound::pitch));
        f.Add("startSample", Member<T>(&FeedbackSound::startSample));
        f.Add("mixerGroup", Member<T>(&FeedbackSound::mixerGroup));
    }
    static void DeclareFields(RecordFields<FeedbackSound>& f) { DeclareSoundFields(f); }

  protected:
    AudioSource* EnsureSource(FeedbackPlayer& player);

  private:
    Handle<AudioSource> source_;
    PlayRecord lastPlay_;
};

// Does nothing for its duration (a pause in the sequence).
class FeedbackWait final : public Feedback {
  public:
    static constexpr const char* kKind = "Wait";
    const char* kind() const override { return kKind; }
    void Play(FeedbackPlayer&) override {}
    static void DeclareFields(RecordFields<FeedbackWait>& f) { DeclareBaseFields(f); }
};

// The registry of step kinds by name. Process-wide, main thread.
class FeedbackTypes {
  public:
    struct Type {
        std::string name;
        std::function<std::unique_ptr<Feedback>()> create;
        std::function<Value(const Feedback&)> save;
        std::function<bool(Feedback&, const Value&, const FieldLoadContext&)> load;
    };
    // T: default-constructible, a Feedback, with static DeclareFields(RecordFields<T>&).
    template <typename T>
    static void Register(std::string_view name) {
        Type t;
        t.name = std::string(name);
        t.create = [] { return std::unique_ptr<Feedback>(std::make_unique<T>()); };
        t.save = [](const Feedback& f) { return FieldCodec<T>::Fields().SaveAll(static_cast<const T&>(f)); };
        t.load = [](Feedback& f, const Value& v, const FieldLoadContext& c) {
            std::vector<std::string> failed;
            FieldCodec<T>::Fields().LoadAll(static_cast<T&>(f), v, c, nullptr, &failed);
            return failed.empty();
        };
        Add(std::move(t));
    }
    static const Type* Find(std::string_view name);

  private:
    static void Add(Type type);
};

template <>
struct FieldCodec<std::unique_ptr<Feedback>> {
    static Value Save(const std::unique_ptr<Feedback>& f);
    static bool Load(const Value& v, std::unique_ptr<Feedback>& out, const FieldLoadContext& context);
};

// A list of listeners called together (the player's completion).
class FeedbackEvent {
  public:
    uint64_t AddListener(std::function<void()> listener);
    void RemoveListener(uint64_t id);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // Calls every listener present when it starts (a listener may add or remove others).
    void Invoke();

  private:
    std::vector<std::pair<uint64_t, std::function<void()>>> listeners_;
    uint64_t next_ = 1;
};

class FeedbackPlayer final : public Behaviour {
    STOREY_COMPONENT(FeedbackPlayer)

  public:
    FeedbackPlayer();
    ~FeedbackPlayer() override;

    // Awake and Start: the player initialises itself then; Script: only when code
    // calls Initialization().
    enum class InitializationMode : int { Script = 0, Awake = 1, Start = 2 };
    InitializationMode initializationMode = InitializationMode::Script;

    template <typename T, typename... A>
    T& Add(A&&... args) {
        auto step = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *step;
        feedbacks_.push_back(std::move(step));
        return ref;
    }
    const std::vector<std::unique_ptr<Feedback>>& feedbacks() const { return feedbacks_; }
    Feedback* feedbackAt(int index) const;
    int feedbackCount() const { return static_cast<int>(feedbacks_.size()); }

    // Prepares every step; the player counts as initialised from then on.
    void Initialization();
    bool isInitialized() const { return initialized_; }

    void PlayFeedbacks();
    void StopFeedbacks();
    bool isPlaying() const { return playing_; }
    // Seconds: the longest initialDelay + duration of the active steps.
    float totalDuration() const;
    // Times the sequence ran to its end.
    uint64_t completedCount() const { return completedCount_; }

    FeedbackEvent completed;

    // One update of the player's clock (the engine calls it once a frame).
    void Tick(float deltaSeconds);

    // Fields: "initializationMode", "feedbacks" [{"type": kind name, ...its fields}].
    static void DeclareFields(FieldList& f);

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::vector<std::unique_ptr<Feedback>> feedbacks_;
    std::vector<bool> started_;  // per step, during a play
    float clock_ = 0;
    bool playing_ = false;
    bool initialized_ = false;
    uint64_t completedCount_ = 0;
};

}  // namespace engine
