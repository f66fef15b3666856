/*
 * Starts and stops the feedback player on an object, and scales the game's own sound step by the
 * sound volume. PlayFeedback prepares the player, replaces its completion listeners and only then
 * starts it, so the listener is in place however soon the effect ends.
 */
#include "scene/effects/FeedbackUtil.h"

#include "engine/core/Engine.h"
#include "lua/LuaManager.h"
#include "scene/audio/AudioManager.h"

namespace Common::Utils {

void FeedbackUtil::PlayFeedback(engine::GameObject* go, const std::string& complete, bool needInit) {
    if (!go || go->IsDestroyPending()) return;
    auto* player = go->GetComponent<engine::FeedbackPlayer>();
    if (!player) return;
    if (needInit && !player->isInitialized()) player->Initialization();
    // Cleared on each play, or a replay would post the event once more for every earlier play.
    player->completed.RemoveAllListeners();
    if (!complete.empty()) {
        // complete is captured by copy because the listener outlives this call.
        player->completed.AddListener([complete] {
            // Dropped when the scripts have no dispatcher; a failing one is logged by the host.
            if (LuaManager* host = LuaManager::InstanceIfExists()) (void)host->DispathcLuaEvent({complete});
        });
    }
    player->PlayFeedbacks();
}

void FeedbackUtil::StopFeedback(engine::GameObject* go) {
    if (!go || go->IsDestroyPending()) return;
    if (auto* player = go->GetComponent<engine::FeedbackPlayer>()) player->StopFeedbacks();
}

}  // namespace Common::Utils

// A volume of 0.8 at a sound volume of 0.5 reaches the base class as 0.4.
void FeedbackCustomSound::PlayAudioSource(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip,
                                          float volume, float pitch, int32_t timeSamples,
                                          const std::string& /*mixerGroup*/) {
    // While the game runs, feedback sounds follow the player's sound volume.
    if (engine::Engine::Current() && !engine::Application::isQuitting())
        if (auto* audio = Common::Utils::AudioManager::Instance()) volume *= audio->SoundVolume();
    FeedbackSound::PlayAudioSource(source, clip, volume, pitch, timeSamples, std::string());
}
