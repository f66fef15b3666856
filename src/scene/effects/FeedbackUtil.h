#pragma once
// Common::Utils::FeedbackUtil: plays and stops an object's feedback effect (its
// engine::FeedbackPlayer) for scripts, posting a script event when it completes.
//
//   FeedbackUtil::PlayFeedback(coin, "EVENT_COIN_SHOWN", true);   // initialised first if needed
//
// FeedbackCustomSound is the game's sound step: it plays like the engine's
// ("Sound") with the volume scaled by the audio manager's sound volume while the game
// runs, and without a mixer group. Object trees name it "FeedbackCustomSound".
#include <memory>
#include <string>

#include "common/Singleton.h"
#include "engine/anim/Feedback.h"
#include "engine/core/GameObject.h"

namespace Common::Utils {

class FeedbackUtil : public Common::Template::Singleton<FeedbackUtil> {
  public:
    // Nothing without an object or a feedback player on it. The player's completion
    // listeners are replaced by one posting `complete` (none when it is empty).
    static void PlayFeedback(engine::GameObject* go, const std::string& complete, bool needInit);
    static void StopFeedback(engine::GameObject* go);
};

}  // namespace Common::Utils

class FeedbackCustomSound : public engine::FeedbackSound {
  public:
    static constexpr const char* kKind = "FeedbackCustomSound";
    const char* kind() const override { return kKind; }

    void PlayAudioSource(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip, float volume,
                         float pitch, int32_t timeSamples, const std::string& mixerGroup) override;

    static void DeclareFields(engine::RecordFields<FeedbackCustomSound>& f) { DeclareSoundFields(f); }
};
