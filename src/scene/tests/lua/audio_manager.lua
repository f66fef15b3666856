-- The audio manager and the engine's audio classes from a script, over a content
-- package with the sample's clips and two test clips (Quarter: 0.25 s, Half: 0.5 s).
local audio = Common.Utils.AudioManager.Instance
local quarter, half = "Assets/Res/Audio/Test/Quarter.wav", "Assets/Res/Audio/Test/Half.wav"
local music = "Assets/Res/Audio/BGM/music_loop.wav"

-- Ids at once, in call order; the callback once the effect has stopped.
local ended = {}
local a = audio:PlaySound(quarter, false, function() ended[#ended + 1] = "a" end)
local b = audio:PlaySound("Assets/Res/Audio/Sfx/Coin.wav", false)
Test.Eq(b, a + 1, "the next id")
Test.Eq(audio.ActiveSoundCount, 2, "effects loading")
assert(Test.WaitUntil(function() return audio:SoundSource(a) and audio:SoundSource(a).isPlaying end), "a plays")
assert(Test.WaitUntil(function() return #ended == 1 end), "a ended")
Test.Eq(ended[1], "a", "a's callback")
assert(Test.WaitUntil(function() return audio.ActiveSoundCount == 0 end), "b ended without a callback")
Test.Eq(audio.IdleSourceCount, 2, "both sources pooled")

-- A looping effect ends only by StopSound; its callback comes on the next frame's check.
local loops = 0
local id = audio:PlaySound(quarter, true, function() loops = loops + 1 end)
assert(Test.WaitUntil(function() return audio:SoundSource(id) and audio:SoundSource(id).isPlaying end))
Test.Step(100)
Test.Eq(loops, 0, "a loop plays on")
audio:StopSound(id)
Test.Eq(loops, 0, "not yet")
Test.Step(1)
Test.Eq(loops, 1, "stopped")
audio:StopSound(id) -- ended: nothing

-- Volumes, clamped; the listener is silent only when both are zero.
audio.MusicVolume = 0
audio:SetSoundVolume(0)
Test.Eq(Engine.AudioListener.volume, 0.0, "both zero")
audio.SoundVolume = 0.5
Test.Eq(Engine.AudioListener.volume, 1.0, "sound on")
audio:SetMusicVolume(3)
Test.Eq(audio.MusicVolume, 1.0, "clamped")
Test.Eq(audio.musicSource.volume, 1.0, "the music source")

-- Music: plays once loaded, loops, stops.
audio:PlayBGM(music, true)
assert(Test.WaitUntil(function() return audio.musicSource.isPlaying end), "music")
Test.Eq(audio.musicSource.clip.name, "music_loop", "the clip")
Test.Eq(audio.musicSource.loop, true, "looping")
audio:StopBGM()
Test.Eq(audio.musicSource.isPlaying, false, "stopped")

-- A timeline whose audio follows the sound volume.
local clip
ResManager.LuaAPI_ALoadSync(half, "timeline", function(h) clip = h.Result end)
assert(Test.WaitUntil(function() return clip ~= nil end), "clip loaded")
local player = Engine.GameObject("Cutscene"):AddComponent("PlayableDirector")
local track = player:CreateAudioTrack("Voice")
track.volume = 0.5
assert(track:CreateClip(clip, 0, 1.0))
Test.Eq(player.duration, 0.5, "the timeline's length")
player:Play()
audio:AddTimelineAudioTrack(player)
audio.SoundVolume = 0.5
audio.SoundVolume = 0.5
Test.Eq(Engine.AudioTrack.globalVolume, 0.5, "global volume")
Test.Eq(track:PlayingVolumes(player)[1], 0.25, "clip x track x global")
audio:RemoveTimelineAudioTrack(player)
Test.Eq(player.state, Engine.PlayState.Playing, "still playing")
Test.Step(40)
Test.Eq(player.state, Engine.PlayState.Paused, "over")
ResManager.AUnload("timeline")

-- A 3D sound: a one-shot object at the point, gone with its clip.
audio:Play3dSound(quarter, Engine.Vector3(1, 2, 3))
assert(Test.WaitUntil(function() return Engine.GameObject.Find("One shot audio") ~= nil end), "one-shot")
local shot = Engine.GameObject.Find("One shot audio")
Test.Eq(shot.transform.position.y, 2.0, "at its point")
assert(shot:GetComponent("AudioSource").isPlaying)
assert(Test.WaitUntil(function() return Engine.GameObject.Find("One shot audio") == nil end), "gone")

-- An engine source of a script's own.
local source = Engine.GameObject("Speaker"):AddComponent("AudioSource")
source.clip = clip
source.volume = 7
Test.Eq(source.volume, 1.0, "clamped")
source:Play()
assert(source.isPlaying)
Engine.AudioListener.pause = true
Test.Step(40)
assert(source.isPlaying, "held by the pause")
Engine.AudioListener.pause = false
Test.Step(40)
assert(not source.isPlaying, "over")
