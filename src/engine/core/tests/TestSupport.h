#pragma once
// Shared helpers of the engine core tests: a fresh engine per test and a behaviour
// that records its lifecycle calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace enginetest {

using Journal = std::vector<std::string>;

// The journal and label the next Recorder picks up when it is constructed (Awake runs
// inside AddComponent, before a test could hand it anything).
inline Journal* g_journal = nullptr;
inline std::string g_label = "R";


// Each test gets its own engine, quiet on the console.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        g_journal = &journal_;
        engine_ = std::make_unique<engine::Engine>();
        // No fixed steps unless a test asks for them: keeps journals short.
        engine::Time::SetFixedDeltaTime(1000.0f);
    }
    void TearDown() override {
        engine_.reset();
        g_journal = nullptr;
        engine::Log::SetConsoleEnabled(true);
    }
    engine::Engine& engine() { return *engine_; }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) engine_->Step(dt);
    }

    Journal journal_;
    std::unique_ptr<engine::Engine> engine_;
};

// Writes "<label>.<Callback>" for each lifecycle call into a shared journal.
class Recorder : public engine::Behaviour {
    STOREY_COMPONENT(Recorder)

public:
    Recorder() : journal(g_journal), label(g_label) {}
    Journal* journal = nullptr;
    std::string label;

protected:
    void Note(const char* what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
};

template <typename T = Recorder>
T* AddRecorder(engine::GameObject* go, const std::string& label) {
    std::string previous = std::exchange(g_label, label);
    T* r = go->AddComponent<T>();
    g_label = std::move(previous);
    return r;
}

inline std::vector<std::string> Filter(const Journal& j, const std::string& part) {
    std::vector<std::string> out;
    for (const auto& e : j)
        if (e.find(part) != std::string::npos) out.push_back(e);
    return out;
}

}  // namespace enginetest
