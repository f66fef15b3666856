#pragma once
// engine::Engine: the headless, deterministic game-engine stand-in.
//
// One engine exists at a time (constructing a second while one lives throws
// std::logic_error: a programming error); Engine::Current() reaches it, and the static faces
// (Time, Screen, Application, Input, Prefs, SceneManager, Resources, GameObject::Find)
// read it, the way game code uses an engine's static services. Tests create and
// destroy engines freely: destroying one destroys every object (OnDisable/OnDestroy
// run), frees every routine and leaves nothing behind for the next.
//
// Time advances only through Step(dt). One frame runs, in this order:
//   1. Input        injected input applied                      -> FramePhase::Input hooks
//   2. EarlyUpdate  (HTTP polls, content updates)               -> FramePhase::EarlyUpdate hooks
//   3. fixed steps  0..n per frame (fixedDeltaTime, catching up at most maximumDeltaTime):
//                   FramePhase::Physics hooks, then FixedUpdate on behaviours,
//                   then FramePhase::FixedUpdate hooks
//   4. Update       pending Start calls, Update on behaviours   -> FramePhase::Update hooks
//   5. Routines     suspended routines resumed                  -> FramePhase::Routines hooks
//   6. LateUpdate   LateUpdate on behaviours                    -> FramePhase::LateUpdate hooks
//   7. UI           (layout and event dispatch)                 -> FramePhase::UI hooks,
//                   then OnGUI on behaviours (the immediate-mode GUI, see Gui.h)
//   8. EndOfFrame   FramePhase::EndOfFrame hooks, then deferred destroys, a requested
//                   quit, and Log::DeliverQueued()
//
// Plugging work into the frame: FrameHook.h.
//
// The engine's work is spread over files by job: Engine.cpp (construction and teardown),
// EngineFrame.cpp (the frame), FrameHook.cpp (hooks), EngineCallLists.cpp (the call lists
// and pending Starts), EngineLifecycle.cpp (behaviour callbacks), EngineObjects.cpp (the
// object registry), EngineDestroy.cpp (destruction), EngineScenes.cpp (scene roots),
// Transform.cpp (the layout changes transforms mark).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/CallList.h"
#include "engine/core/Component.h"
#include "engine/core/EngineOptions.h"
#include "engine/core/FrameHook.h"
#include "engine/core/GameObject.h"
#include "engine/core/Gui.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine, or null.
    static Engine* Current();
    // A number unique to this engine within the process (never 0).
    uint64_t serial() const { return serial_; }

    // Runs one frame of `deltaSeconds` (unscaled) seconds. Must not be called from inside a frame.
    void Step(float deltaSeconds = 1.0f / 60.0f);
    // Steps `frames` frames, stopping early when a quit was requested. Returns frames run.
    int Run(int frames, float deltaSeconds = 1.0f / 60.0f);
    bool InFrame() const { return inFrame_; }
    FramePhase phase() const { return phase_; }
    // Real time passing without a frame (e.g. while the app is paused).
    void AdvanceRealtime(double seconds);

    // Hooks of a phase run after the engine's own work of that phase, lower `order`
    // first, then in the order added. A hook may add or remove hooks (changes apply
    // from the next run of the phase). Exceptions are caught and logged.
    [[nodiscard]] FrameHook AddFrameHook(FramePhase phase, std::function<void()> hook, int order = 0);

    // Starts an owner-less routine (it lives until it ends or the engine goes).
    RoutineHandle StartRoutine(Routine routine);

    bool QuitRequested() const { return app_.quitRequested; }
    int ExitCode() const { return app_.quitExitCode; }

    const EngineOptions& options() const { return options_; }
    BuildSettings& settings() { return settings_; }
    PrefsStore& prefs();
    RoutineScheduler& routines() { return routines_; }
    TimeState& time() { return time_; }
    ScreenState& screen() { return screen_; }
    ApplicationState& app() { return app_; }
    InputState& input() { return input_; }

    // Live objects, including those marked for destruction.
    size_t GameObjectCount() const { return objects_.size(); }

    // What the last immediate-mode GUI pass drew (see GUI).
    const std::vector<GuiLabel>& guiLabels() const { return guiLabels_; }

    // The rect transforms marked with Transform::MarkLayoutChanged since the last call, each
    // once, destroyed ones left out: what the UI's layout pass has to look at.
    std::vector<Transform*> TakeLayoutChanges();
    bool HasLayoutChanges() const { return !layoutChanges_.empty(); }
    // While muted (a layout pass writing its own results) marks are not recorded. Nests.
    void MuteLayoutChanges(bool muted) { layoutMuted_ += muted ? 1 : -1; }

private:
    friend class GameObject;
    friend class Transform;
    friend class RectTransform;
    friend class Behaviour;
    friend class Component;
    friend class FrameHook;
    friend class SceneManager;
    friend class Resources;
    friend class Application;
    friend class LayerMask;
    friend class GUI;
    friend void Destroy(Object* object);
    friend void DontDestroyOnLoad(GameObject* object);
    friend GameObject* InstantiateTree(const ObjectSpec&, const TreeBuildOptions&);
    friend std::vector<GameObject*> InstantiateTrees(const std::vector<ObjectSpec>&, Scene*);
    friend GameObject* Instantiate(const Prefab&, Transform*, bool);
    friend GameObject* Instantiate(const GameObject&, Transform*, bool);
    friend void detail::ForEachGameObject(bool, const std::function<bool(GameObject*)>&);

    // The behaviours of one call list; removed ones leave holes until the list is compacted.
    struct BehaviourList {
        std::vector<Behaviour*> items;
        size_t holes = 0;
        int iterating = 0;
    };
    struct HookEntry {
        uint64_t id;
        int order;
        std::function<void()> fn;
        bool removed = false;
    };

    // the object registry (EngineObjects.cpp; copies and persistence in GameObject.cpp)
    GameObject* NewObject(std::string_view name, GameObject::TransformKind kind, Scene* scene);
    void FreeObject(GameObject* go);
    void MakePersistent(GameObject* go);
    GameObject* CloneObject(const GameObject& original, Transform* parent, bool worldPositionStays);
    // Builds object trees (ObjectTree.cpp). With sceneRefs, reference paths start at a top-level name.
    std::vector<GameObject*> BuildTrees(const std::vector<const ObjectSpec*>& specs, const TreeBuildOptions& options,
                                        bool sceneRefs);

    // scene roots (EngineScenes.cpp)
    void AddRoot(Scene* scene, Transform* t, int index = -1);
    void RemoveRoot(Transform* t);
    void SetSceneRecursive(GameObject* go, Scene* scene);
    Scene* ActiveSceneOrDefault();
    void CleanupDeadScenes();

    // behaviour callbacks (EngineLifecycle.cpp; Guard and RunCallList in EngineCallbacks.h)
    template <typename F>
    void Guard(const Object* who, const char* what, F&& f);
    void ReportException(const Object* who, const char* what, const char* message);
    void AwakeAndEnable(Behaviour* b);
    void EnableBehaviour(Behaviour* b);
    void DisableBehaviour(Behaviour* b);
    void Detach(Behaviour* b);
    void RefreshActive(GameObject* go);  // recompute activeInHierarchy below go and run callbacks
    void ForEachAwokenBehaviour(const std::function<void(Behaviour*)>& fn);
    void RunQuit();
    void RunPause(bool paused);

    // call lists and pending Starts (EngineCallLists.cpp)
    template <typename F>
    void RunCallList(CallList which, F&& call);
    void AddToLists(Behaviour* b);
    void RemoveFromLists(Behaviour* b);
    static void Compact(BehaviourList& list, CallList which);
    BehaviourList& ListOf(CallList which) { return lists_[CallListIndex(which)]; }
    void FlushStarts();
    void RemovePendingStart(Behaviour* b);

    // destruction (EngineDestroy.cpp)
    void MarkDestroy(Object* object);
    void ProcessDestroyQueue();
    void DestroyObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void DestroyEverything();
    // Brings the "marked, or below a marked object" flags of `go` and what lies below it
    // in line with its own mark and its parent's (after a mark or a move).
    void RefreshDestroyPending(GameObject* go);
    // Takes `t` out of its parent's children, or out of its scene's roots.
    void Unlink(Transform* t);

    // the frame clock (EngineFrame.cpp) and hooks (FrameHook.cpp)
    void UpdateClock();
    void RunHooks(FramePhase phase);
    void RemoveHook(uint64_t id);

    EngineOptions options_;
    uint64_t serial_;
    std::filesystem::path ownedTempRoot_;  // removed in the destructor when set
    BuildSettings settings_;
    std::unique_ptr<PrefsStore> prefs_;
    TimeState time_;
    ScreenState screen_;
    ApplicationState app_;
    InputState input_;
    RoutineScheduler routines_;
    double fixedAccumulator_ = 0;
    bool inFrame_ = false;
    FramePhase phase_ = FramePhase::EndOfFrame;

    std::vector<std::unique_ptr<GameObject>> objects_;
    BehaviourList lists_[kCallListCount];  // indexed by CallList
    std::vector<GuiLabel> guiLabels_;  // drawn by the last GUI pass
    std::vector<Handle<Transform>> layoutChanges_;  // see TakeLayoutChanges
    int layoutMuted_ = 0;
    bool inGuiPass_ = false;
    std::vector<Behaviour*> pendingStart_;
    size_t pendingStartHoles_ = 0;
    std::vector<Handle<Object>> destroyQueue_;
    bool destroying_ = false;

    std::vector<std::unique_ptr<Scene>> scenes_;  // loaded scenes in load order
    std::vector<std::unique_ptr<Scene>> unloadedScenes_;  // waiting for their objects to go
    std::unique_ptr<Scene> dontDestroyScene_;
    Scene* activeScene_ = nullptr;
    std::vector<std::pair<uint64_t, SceneManager::SceneSource>> sceneSources_;
    uint64_t nextSourceId_ = 1;

    std::vector<std::pair<std::string, std::unique_ptr<Prefab>>> prefabs_;
    std::string layerNames_[32];

    std::vector<HookEntry> hooks_[kFramePhaseCount];
    std::vector<std::pair<FramePhase, HookEntry>> addedHooks_;
    int hookDepth_ = 0;
    uint64_t nextHookId_ = 1;
};

}  // namespace engine
