/*
 * Runs the game frame and owns its objects, scenes and per-frame call lists. Step advances the
 * clock, then goes through the phases in a fixed order, calling behaviours and hooks, and frees
 * destroyed objects at the end. A behaviour goes from Awake to OnEnable, waits in the
 * pending-start queue for Start, and only then joins the call lists. Callbacks may change almost
 * anything, so lists are not shifted while they are walked, destruction is queued, and handles are
 * checked again after callbacks. One engine can be alive at a time.
 */
#include "engine/core/Engine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <system_error>

#include "base/Strings.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Set by the constructor and cleared late in the destructor, so teardown callbacks can still reach
// the engine.
Engine* g_current = nullptr;
// Gives each engine its own number, so that a FrameHook can tell its engine from a later one.
// Starting at 1 keeps it apart from the 0 that an empty hook holds.
std::atomic<uint64_t> g_nextSerial{1};

// These index both lists_ and Behaviour::listIndex_. The matching skip bit is 1 shifted by the
// index, so kGui = 3 pairs with kSkipGui = 8; the two sets of constants must stay in step.
constexpr int kFixed = 0, kUpdate = 1, kLate = 2, kGui = 3;

const char* CallListName(int which) {
    switch (which) {
        case kFixed: return "FixedUpdate";
        case kUpdate: return "Update";
        case kLate: return "LateUpdate";
        default: return "OnGUI";
    }
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path means the link could not be read; the constructor then skips the settings file
    // beside the executable.
    return ec ? std::filesystem::path() : exe.parent_path();
}

void RegisterCoreTypes() {
    ComponentTypes::Register<Transform>();
    ComponentTypes::Register<RectTransform>();
}
}  // namespace

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Input: return "Input";
        case FramePhase::EarlyUpdate: return "EarlyUpdate";
        case FramePhase::Physics: return "Physics";
        case FramePhase::FixedUpdate: return "FixedUpdate";
        case FramePhase::Update: return "Update";
        case FramePhase::Routines: return "Routines";
        case FramePhase::LateUpdate: return "LateUpdate";
        case FramePhase::UI: return "UI";
        case FramePhase::EndOfFrame: return "EndOfFrame";
    }
    return "?";
}

// ---- FrameHook ------------------------------------------------------------------

FrameHook::FrameHook(FrameHook&& other) noexcept
    : serial_(std::exchange(other.serial_, 0)), id_(std::exchange(other.id_, 0)) {}

// The hook held so far is removed before the other one is taken over. The self check matters,
// since Reset would otherwise remove the very hook being assigned.
FrameHook& FrameHook::operator=(FrameHook&& other) noexcept {
    if (this != &other) {
        Reset();
        serial_ = std::exchange(other.serial_, 0);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void FrameHook::Reset() {
    // A hook can outlive its engine. Ids start again in each engine, so without the serial check
    // an old hook with id 3 could remove an unrelated hook 3 from a newer engine.
    if (id_ != 0 && g_current && g_current->serial() == serial_) g_current->RemoveHook(id_);
    serial_ = id_ = 0;
}

bool FrameHook::active() const { return id_ != 0 && g_current && g_current->serial() == serial_; }

// ---- construction ----------------------------------------------------------------

Engine::Engine(EngineOptions options) : options_(std::move(options)), serial_(g_nextSerial++) {
    // Checked before g_current is touched, so a failed second construction leaves the running
    // engine current.
    if (g_current) {
        throw std::logic_error("engine::Engine: another engine is alive; destroy it before creating a new one");
    }
    g_current = this;
    Log::SetMainThread();
    RegisterCoreTypes();

    std::error_code ec;
    if (options_.persistentDataPath.empty()) {
        // With no data folder given, the engine works in a temporary folder of its own that the
        // destructor deletes. Process id and serial keep engines running side by side apart, and
        // the removal below clears leftovers from an earlier process that had the same id.
        ownedTempRoot_ = std::filesystem::temp_directory_path(ec) /
                         ("storey-engine-" + std::to_string(::getpid()) + "-" + std::to_string(serial_));
        std::filesystem::remove_all(ownedTempRoot_, ec);
        options_.persistentDataPath = ownedTempRoot_ / "PersistentData";
        if (options_.temporaryCachePath.empty()) options_.temporaryCachePath = ownedTempRoot_ / "Cache";
    }
    // The cache defaults to a sibling of the data folder: "/data/save" gives "/data/Cache".
    if (options_.temporaryCachePath.empty())
        options_.temporaryCachePath = options_.persistentDataPath.parent_path() / "Cache";
    // Never empty: readers join file names to it, and an empty folder would put them at
    // the file system's root.
    if (options_.streamingAssetsPath.empty()) {
        options_.streamingAssetsPath = (ownedTempRoot_.empty() ? options_.persistentDataPath.parent_path()
                                                               : ownedTempRoot_) /
                                       "StreamingAssets";
        if (!ownedTempRoot_.empty()) std::filesystem::create_directories(options_.streamingAssetsPath, ec);
    }
    // Failure here is logged but does not stop construction.
    std::filesystem::create_directories(options_.persistentDataPath, ec);
    if (ec)
        Log::Format(LogLevel::Error, "Engine: cannot create the persistent-data folder {0}: {1}",
                    options_.persistentDataPath.string(), ec.message());
    std::filesystem::create_directories(options_.temporaryCachePath, ec);
    if (options_.dataPath.empty()) options_.dataPath = options_.persistentDataPath;

    if (options_.loadSettingsFiles) {
        std::filesystem::path exeDir = ExecutableDir();
        // The order matters: a key in the data folder's file overrides the same key from the file
        // beside the executable.
        for (const auto& file : {exeDir / "storey.toml", options_.dataPath / "storey.toml"}) {
            // Without an executable folder the path would be a bare "storey.toml", which would be
            // looked up in the working directory.
            if (file.parent_path().empty()) continue;
            if (auto status = settings_.LoadFile(file); !status) Log::Error(status.error());
        }
    }

    app_.persistentDataPath = options_.persistentDataPath;
    app_.streamingAssetsPath = options_.streamingAssetsPath;
    app_.temporaryCachePath = options_.temporaryCachePath;
    app_.identifier = settings_.GetString("app.identifier", "com.storey.game");
    app_.version = settings_.GetString("app.version", "1.0.0");
    app_.productName = settings_.GetString("app.product_name", "Storey");
    app_.region = settings_.GetString("app.region", "US");
    {
        SystemLanguage lang = SystemLanguageFromName(settings_.GetString("app.language", "English"));
        // An unrecognised language name falls back to English, so app_.language is not left as
        // Unknown here.
        app_.language = lang == SystemLanguage::Unknown ? SystemLanguage::English : lang;
    }

    layerNames_[0] = "Default";
    layerNames_[1] = "TransparentFX";
    layerNames_[2] = "Ignore Raycast";
    layerNames_[4] = "Water";
    layerNames_[5] = "UI";
    // Settings can rename any of the 32 layers: "layers.8" sets layerNames_[8], and "layers.0"
    // replaces "Default". Layers without a key keep what they have.
    for (int i = 0; i < 32; ++i) {
        if (auto name = settings_.Find("layers." + std::to_string(i))) layerNames_[i] = *name;
    }

    // A scene exists from the start, so objects can be created before any scene is loaded. The
    // DontDestroyOnLoad scene is held apart from scenes_.
    auto untitled = std::make_unique<Scene>("Untitled");
    activeScene_ = untitled.get();
    scenes_.push_back(std::move(untitled));
    dontDestroyScene_ = std::make_unique<Scene>("DontDestroyOnLoad");
    dontDestroyScene_->dontDestroyOnLoad_ = true;
    // Gives the routine scheduler a clock before the first Step, since routines may be started
    // earlier.
    UpdateClock();
}

Engine::~Engine() {
    // Objects go first, while hooks, prefs and scenes still exist, because OnDisable and OnDestroy
    // callbacks may use them.
    DestroyEverything();
    routines_.Clear();
    for (auto& list : hooks_) list.clear();
    addedHooks_.clear();
    if (prefs_) {
        // Saving comes after the teardown callbacks, so values they write are kept. The store is
        // opened on first use, so a run that did not touch prefs has nothing to save here.
        if (auto status = prefs_->Save(); !status) Log::Error(status.error());
        prefs_.reset();
    }
    prefabs_.clear();
    scenes_.clear();
    unloadedScenes_.clear();
    dontDestroyScene_.reset();
    g_current = nullptr;
    if (!ownedTempRoot_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(ownedTempRoot_, ec);
    }
}

Engine* Engine::Current() { return g_current; }

PrefsStore& Engine::prefs() {
    if (!prefs_) prefs_ = std::make_unique<PrefsStore>(options_.persistentDataPath / "prefs.db");
    return *prefs_;
}

RoutineHandle Engine::StartRoutine(Routine routine) { return routines_.Start(nullptr, std::move(routine)); }

void Engine::AdvanceRealtime(double seconds) {
    // Moves only the real-time clock; game time and the frame count stay put. Zero, negative and
    // NaN values add nothing.
    if (seconds > 0) time_.realtimeSinceStartup += seconds;
    UpdateClock();
}

void Engine::UpdateClock() {
    // The scheduler works from a copy of the times, so this must follow each change to them.
    routines_.SetClock(RoutineClock{time_.frameCount, time_.time, time_.realtimeSinceStartup});
}

// ---- the frame ------------------------------------------------------------------

template <typename F>
void Engine::Guard(const Object* who, const char* what, F&& f) {
    // Keeps one failing callback from ending the frame or the lifecycle step around it; the
    // failure is logged and the caller carries on.
    try {
        f();
    } catch (const std::exception& e) {
        ReportException(who, what, e.what());
    } catch (...) {
        ReportException(who, what, "unknown exception");
    }
}


// Calls one method on each behaviour in a list. While iterating is above zero, removals only leave
// null slots and Compact waits, so index i stays valid. The length is read once, so a behaviour
// added during the pass is first called in the next pass.
template <typename F>
void Engine::RunCallList(CallList& list, int which, uint8_t skipBit, F&& call) {
    ++list.iterating;
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list.items[i];
        if (!b) continue;
        try {
            call(b);
        } catch (const std::exception& e) {
            ReportException(b, CallListName(which), e.what());
        } catch (...) {
            ReportException(b, CallListName(which), "unknown exception");
        }
        // The slot is compared again because the call may have removed the behaviour, or removed
        // and re-added it at another index; clearing the slot then would damage the bookkeeping.
        if ((b->skip_ & skipBit) && list.items[i] == b) {
            // the default (empty) method ran: the type does not override it
            list.items[i] = nullptr;
            b->listIndex_[which] = -1;
            ++list.holes;
        }
    }
    --list.iterating;
    if (list.iterating == 0 && list.holes > 0) Compact(list, which);
}

void Engine::Step(float deltaSeconds) {
    // A nested Step would walk lists that are in use. DestroyEverything sets the same flag to
    // block Step during teardown.
    if (inFrame_) {
        Log::Error("Engine::Step called from inside a frame; ignored");
        return;
    }
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;  // also catches NaN
    inFrame_ = true;

    time_.frameCount += 1;
    time_.unscaledDeltaTime = deltaSeconds;
    // timeScale affects deltaTime and time only. With a scale of 0.5, a step of 0.02 adds 0.01 to
    // time and 0.02 to the unscaled and real-time clocks.
    time_.deltaTime = deltaSeconds * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += deltaSeconds;
    time_.realtimeSinceStartup += deltaSeconds;
    UpdateClock();

    phase_ = FramePhase::Input;
    input_.BeginFrame();
    RunHooks(FramePhase::Input);

    phase_ = FramePhase::EarlyUpdate;
    RunHooks(FramePhase::EarlyUpdate);

    FlushStarts();
    // The cap limits how many fixed steps one slow frame can cause. With a deltaTime of 1.0, a
    // maximum of 0.1 and a fixed step of 0.02, about 5 steps run instead of 50, and the rest of
    // the time is dropped.
    fixedAccumulator_ += std::min(time_.deltaTime, time_.maximumDeltaTime);
    const float frameDelta = time_.deltaTime;
    const double frameTime = time_.time;
    // Runs as many fixed steps as fit and carries the remainder over: 0.05 with a step of 0.02
    // gives two steps and leaves 0.01. The small tolerance keeps rounding from delaying a step
    // that is due, and a step size of zero or less runs none, which would otherwise loop forever.
    while (time_.fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = true;
        // Code in a fixed step reads the fixed length from deltaTime; the frame's own values are
        // put back after each step.
        time_.deltaTime = time_.fixedDeltaTime;
        phase_ = FramePhase::Physics;
        RunHooks(FramePhase::Physics);
        phase_ = FramePhase::FixedUpdate;
        // Behaviours enabled by the physics hooks or an earlier fixed step get their Start before
        // their first FixedUpdate.
        FlushStarts();
        RunCallList(lists_[kFixed], kFixed, Behaviour::kSkipFixed, [](Behaviour* b) { b->FixedUpdate(); });
        RunHooks(FramePhase::FixedUpdate);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
        time_.time = frameTime;
    }
    // The tolerance can let the last step take slightly more than was stored.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    phase_ = FramePhase::Update;
    // Needed again because a frame may run no fixed step, and fixed callbacks may have enabled
    // more behaviours.
    FlushStarts();
    RunCallList(lists_[kUpdate], kUpdate, Behaviour::kSkipUpdate, [](Behaviour* b) { b->Update(); });
    RunHooks(FramePhase::Update);

    phase_ = FramePhase::Routines;
    routines_.ResumeReady();
    RunHooks(FramePhase::Routines);

    phase_ = FramePhase::LateUpdate;
    RunCallList(lists_[kLate], kLate, Behaviour::kSkipLate, [](Behaviour* b) { b->LateUpdate(); });
    RunHooks(FramePhase::LateUpdate);

    phase_ = FramePhase::UI;
    RunHooks(FramePhase::UI);
    // The immediate-mode GUI: drawn anew every frame over the UI.
    guiLabels_.clear();
    inGuiPass_ = true;
    RunCallList(lists_[kGui], kGui, Behaviour::kSkipGui, [](Behaviour* b) { b->OnGUI(); });
    inGuiPass_ = false;

    phase_ = FramePhase::EndOfFrame;
    RunHooks(FramePhase::EndOfFrame);
    // Runs after the last callbacks of the frame, so objects destroyed earlier in it stay usable
    // until here.
    ProcessDestroyQueue();
    // isQuitting is set by RunQuit, so the quit callbacks run once even if stepping goes on.
    if (app_.quitRequested && !app_.isQuitting) RunQuit();
    Log::DeliverQueued();
    inFrame_ = false;
}

int Engine::Run(int frames, float deltaSeconds) {
    int ran = 0;
    // The request is tested before each step, so the frame that asks to quit still completes and
    // is counted. A request made beforehand gives a result of 0.
    for (; ran < frames && !app_.quitRequested; ++ran) Step(deltaSeconds);
    return ran;
}

FrameHook Engine::AddFrameHook(FramePhase phase, std::function<void()> hook, int order) {
    const uint64_t id = nextHookId_++;
    HookEntry entry{id, order, std::move(hook)};
    // While hooks run, inserting could move the entry being executed, so the new hook waits until
    // RunHooks finishes and first runs in a later hook pass.
    if (hookDepth_ > 0) {
        addedHooks_.emplace_back(phase, std::move(entry));
    } else {
        auto& list = hooks_[static_cast<size_t>(phase)];
        // Lower orders run first, and equal orders keep the order of adding: a new 0 in {0, 0, 5}
        // goes to index 2.
        auto at = std::upper_bound(list.begin(), list.end(), order,
                                   [](int o, const HookEntry& e) { return o < e.order; });
        list.insert(at, std::move(entry));
    }
    return FrameHook(serial_, id);
}

void Engine::RemoveHook(uint64_t id) {
    // A hook can be removed before it has left the waiting list, so that list is marked too.
    for (auto& [phase, entry] : addedHooks_)
        if (entry.id == id) entry.removed = true;
    for (auto& list : hooks_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id != id) continue;
            // During a hook pass the entry is only marked, because erasing it would shift the list
            // and could destroy the function that is running.
            if (hookDepth_ > 0)
                it->removed = true;
            else
                list.erase(it);
            return;
        }
    }
}

void Engine::RunHooks(FramePhase phase) {
    auto& list = hooks_[static_cast<size_t>(phase)];
    if (list.empty()) return;
    ++hookDepth_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].removed || !list[i].fn) continue;
        try {
            list[i].fn();
        } catch (const std::exception& e) {
            Log::Format(LogLevel::Exception, "Frame hook ({0}) threw: {1}", FramePhaseName(phase), e.what());
        } catch (...) {
            Log::Format(LogLevel::Exception, "Frame hook ({0}) threw an unknown exception", FramePhaseName(phase));
        }
    }
    --hookDepth_;
    if (hookDepth_ == 0) {
        // A hook may have removed entries of other phases, so all the lists are swept, not just
        // the one that ran.
        for (auto& l : hooks_) std::erase_if(l, [](const HookEntry& e) { return e.removed; });
        auto added = std::move(addedHooks_);
        addedHooks_.clear();
        for (auto& [p, entry] : added) {
            if (entry.removed) continue;
            auto& target = hooks_[static_cast<size_t>(p)];
            auto at = std::upper_bound(target.begin(), target.end(), entry.order,
                                       [](int o, const HookEntry& e) { return o < e.order; });
            target.insert(at, std::move(entry));
        }
    }
}

// ---- behaviour lists -----------------------------------------------------------

void Engine::AddToLists(Behaviour* b) {
    for (int which = 0; which < kCallLists; ++which) {
        const uint8_t bit = static_cast<uint8_t>(1u << which);
        // Skips methods known to be the empty defaults and lists that already hold the behaviour,
        // so calling this twice adds no duplicates.
        if ((b->skip_ & bit) || b->listIndex_[which] >= 0) continue;
        b->listIndex_[which] = static_cast<int32_t>(lists_[which].items.size());
        lists_[which].items.push_back(b);
    }
}

void Engine::RemoveFromLists(Behaviour* b) {
    for (int which = 0; which < kCallLists; ++which) {
        int32_t index = b->listIndex_[which];
        if (index < 0) continue;
        CallList& list = lists_[which];
        // A null slot keeps the indexes stored in the other behaviours correct.
        list.items[static_cast<size_t>(index)] = nullptr;
        b->listIndex_[which] = -1;
        ++list.holes;
        // Compacting is worth its cost only when holes are many and fill over half the list: 40
        // holes among 70 slots qualify, 40 among 100 do not. During a pass, RunCallList does it at
        // the end.
        if (list.iterating == 0 && list.holes > 32 && list.holes * 2 > list.items.size()) Compact(list, which);
    }
}

void Engine::Compact(CallList& list, int which) {
    // Moves live entries down without changing their order and updates each stored index, so call
    // order survives.
    size_t out = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        Behaviour* b = list.items[i];
        if (!b) continue;
        b->listIndex_[which] = static_cast<int32_t>(out);
        list.items[out++] = b;
    }
    list.items.resize(out);
    list.holes = 0;
}

void Engine::RemovePendingStart(Behaviour* b) {
    if (b->startIndex_ < 0) return;
    // The slot is cleared rather than erased, since other behaviours hold positions in this queue.
    pendingStart_[static_cast<size_t>(b->startIndex_)] = nullptr;
    b->startIndex_ = -1;
    ++pendingStartHoles_;
}

void Engine::FlushStarts() {
    // A Start may enable further behaviours, which are handled in the next round. The limit of 16
    // stops an endless chain; what is left stays queued for the next flush.
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        std::vector<Behaviour*> batch;
        batch.swap(pendingStart_);
        pendingStartHoles_ = 0;
        // The stored indexes refer to the queue just swapped out. Clearing them before any Start
        // runs keeps RemovePendingStart from emptying a wrong slot in the new queue.
        for (Behaviour* b : batch)
            if (b) b->startIndex_ = -1;
        for (Behaviour* b : batch) {
            // An earlier Start in the batch may have disabled this behaviour. It may also be
            // queued twice after being disabled and enabled again, and started_ then stops a
            // second Start.
            if (!b || !b->live_ || b->started_) continue;
            if (b->IsDestroyPending()) continue;  // goes at the end of this frame without starting
            b->started_ = true;
            Guard(b, "Start", [b] { b->Start(); });
            // Start may disable its own behaviour; it then joins the lists through EnableBehaviour
            // when next enabled.
            if (b->live_) AddToLists(b);
        }
    }
}

// ---- lifecycle -----------------------------------------------------------------

void Engine::ReportException(const Object* who, const char* what, const char* message) {
    // For a type Door on an object named Gate, an exception in Update is logged as "Door on
    // 'Gate'.Update threw: ...".
    std::string subject = who ? who->TypeName() : "?";
    if (const auto* c = dynamic_cast<const Component*>(who); c && c->gameObject())
        subject += " on '" + c->gameObject()->name() + "'";
    Log::Format(LogLevel::Exception, "{0}.{1} threw: {2}", subject, what, message);
}

void Engine::AwakeAndEnable(Behaviour* b) {
    if (b->destroyPending_) return;
    if (!b->awoken_) {
        // Set before the call, so an Awake that re-enters this method, for example through
        // SetEnabled, does not run twice.
        b->awoken_ = true;
        Guard(b, "Awake", [b] { b->Awake(); });
    }
    // Awake may have disabled or destroyed the behaviour or deactivated its object, so all three
    // are tested after it. Awake runs even for a disabled behaviour; OnEnable does not.
    if (b->enabled_ && !b->destroyPending_ && b->gameObject_->activeInHierarchy_) EnableBehaviour(b);
}

void Engine::EnableBehaviour(Behaviour* b) {
    if (b->live_) return;
    // State and queue are updated before OnEnable, so an OnEnable that disables its own behaviour
    // finds everything in place to undo.
    b->live_ = true;
    if (!b->started_) {
        b->startIndex_ = static_cast<int32_t>(pendingStart_.size());
        pendingStart_.push_back(b);
    } else {
        AddToLists(b);
    }
    Guard(b, "OnEnable", [b] { b->OnEnable(); });
}

void Engine::DisableBehaviour(Behaviour* b) {
    if (!b->live_) return;
    // Cleared first, so a nested disable from OnDisable returns at once. Routines are not stopped
    // here; callers that need it call StopAll themselves.
    b->live_ = false;
    RemoveFromLists(b);
    RemovePendingStart(b);
    Guard(b, "OnDisable", [b] { b->OnDisable(); });
}

void Engine::Detach(Behaviour* b) {
    // Drops the engine's raw references to the behaviour without any callback. It must run before
    // the memory is freed, or the lists would keep dangling pointers.
    b->live_ = false;
    RemoveFromLists(b);
    RemovePendingStart(b);
    routines_.StopAll(b);
}

void Engine::RefreshActive(GameObject* root) {
    // Works in two stages: first the active flags of the whole subtree are updated, then callbacks
    // run. Every callback thus sees the final state of the tree, not a half-changed one.
    std::vector<GameObject*> became, left;
    auto visit = [&](auto&& self, GameObject* go, bool parentActive) -> void {
        // An object is active only if its parent is too: a child with its own flag on under an
        // inactive parent stays inactive.
        const bool now = parentActive && go->activeSelf_;
        if (now != go->activeInHierarchy_) {
            go->activeInHierarchy_ = now;
            (now ? became : left).push_back(go);
        }
        for (Transform* child : go->transform_->children_) self(self, child->gameObject_, now);
    };
    Transform* parent = root->transform_->parent_;
    visit(visit, root, parent ? parent->gameObject_->activeInHierarchy_ : true);

    auto behavioursOf = [](const std::vector<GameObject*>& objects) {
        std::vector<Handle<Behaviour>> out;
        for (GameObject* go : objects)
            for (const auto& c : go->components_)
                if (c->isBehaviour_) out.emplace_back(static_cast<Behaviour*>(c.get()));
        return out;
    };
    if (!left.empty()) {
        for (const auto& h : behavioursOf(left)) {
            Behaviour* b = h.get();
            if (!b) continue;
            // An earlier callback may have activated the object again, in which case it is left
            // running.
            if (!b->gameObject_->activeInHierarchy_) {
                DisableBehaviour(b);
                // Deactivating the object ends the behaviour's routines, whereas SetEnabled(false)
                // does not stop them.
                routines_.StopAll(b);
            }
        }
    }
    if (!became.empty()) {
        for (const auto& h : behavioursOf(became)) {
            Behaviour* b = h.get();
            if (b && b->gameObject_->activeInHierarchy_) AwakeAndEnable(b);
        }
    }
}

void Engine::ForEachAwokenBehaviour(const std::function<void(Behaviour*)>& fn) {
    // Collected first and called afterwards, so callbacks can change the hierarchy; handles of
    // freed behaviours are skipped. Only active objects are visited, but a disabled behaviour on
    // one is included once awoken.
    std::vector<Handle<Behaviour>> all;
    detail::ForEachGameObject(false, [&all](GameObject* go) {
        for (const auto& c : go->components_)
            if (c->isBehaviour_ && static_cast<Behaviour*>(c.get())->awoken_)
                all.emplace_back(static_cast<Behaviour*>(c.get()));
        return true;
    });
    for (const auto& h : all)
        if (Behaviour* b = h.get()) fn(b);
}

namespace detail {
void ForEachGameObject(bool includeInactive, const std::function<bool(GameObject*)>& visit) {
    Engine* e = Engine::Current();
    if (!e) return;
    // Depth first in scene order, with an explicit stack of handles: `visit` may change
    // the hierarchy, and deep trees must not exhaust the call stack.
    std::vector<Handle<Transform>> stack;
    auto pushReversed = [&stack](const std::vector<Transform*>& items) {
        // The stack pops from the end, so pushing in reverse visits items in their own order. For
        // the same reason the DontDestroyOnLoad roots, pushed first, come last.
        for (auto it = items.rbegin(); it != items.rend(); ++it) stack.emplace_back(*it);
    };
    pushReversed(e->dontDestroyScene_->roots());
    for (auto it = e->scenes_.rbegin(); it != e->scenes_.rend(); ++it) pushReversed((*it)->roots());
    while (!stack.empty()) {
        Transform* t = stack.back().get();
        stack.pop_back();
        if (!t) continue;
        GameObject* go = t->gameObject();
        if (go->destroyPending_) continue;
        // Skipping an object skips its subtree as well, which fits here because nothing below an
        // inactive object is active.
        if (!includeInactive && !go->activeInHierarchy_) continue;
        // A false result ends the whole walk, not just this branch.
        if (!visit(go)) return;
        // Children are read after the visit, so any that it attached are walked too.
        pushReversed(t->children());
    }
}
}  // namespace detail

void Engine::RunQuit() {
    // Also set here so that Run stops when this method is called without an earlier request.
    app_.quitRequested = true;
    ForEachAwokenBehaviour([this](Behaviour* b) { Guard(b, "OnApplicationQuit", [b] { b->OnApplicationQuit(); }); });
    if (prefs_) {
        // Saved after the callbacks, so what they store on quitting is written.
        if (auto status = prefs_->Save(); !status) Log::Error(status.error());
    }
    app_.isQuitting = true;
}

void Engine::RunPause(bool paused) {
    // Callbacks go out only when the state changes; pausing twice notifies once.
    if (app_.paused == paused) return;
    app_.paused = paused;
    ForEachAwokenBehaviour(
        [this, paused](Behaviour* b) { Guard(b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); }); });
}

// ---- objects and destruction --------------------------------------------------------

GameObject* Engine::NewObject(std::string_view name, GameObject::TransformKind kind, Scene* scene) {
    auto owned = std::make_unique<GameObject>(GameObject::Key{}, this, name, kind);
    GameObject* go = owned.get();
    // The object remembers its place in objects_, which lets FreeObject find it without a search.
    go->registryIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    go->scene_ = scene ? scene : ActiveSceneOrDefault();
    AddRoot(go->scene_, go->transform_);
    // A new object is a root with no parent to consider, so its own flag decides.
    go->activeInHierarchy_ = go->activeSelf_;
    return go;
}

void Engine::FreeObject(GameObject* go) {
    const size_t index = go->registryIndex_;
    if (index >= objects_.size() || objects_[index].get() != go) return;
    if (index + 1 != objects_.size()) {
        // The last object fills the gap, so removal takes constant time but changes the order.
        // Freeing index 2 of 5 moves the object at 4 to slot 2 and updates its index.
        std::swap(objects_[index], objects_.back());
        objects_[index]->registryIndex_ = index;
    }
    objects_.pop_back();
}

Scene* Engine::ActiveSceneOrDefault() {
    // Falls back to the first scene, then to a new one, so NewObject gets a scene even after the
    // active one was unloaded.
    if (activeScene_ && activeScene_->loaded_) return activeScene_;
    if (!scenes_.empty()) return activeScene_ = scenes_.front().get();
    auto scene = std::make_unique<Scene>("Untitled");
    activeScene_ = scene.get();
    scenes_.push_back(std::move(scene));
    return activeScene_;
}

void Engine::AddRoot(Scene* scene, Transform* t, int index) {
    auto& roots = scene->roots_;
    // A negative index or one past the end appends; index 1 puts C between A and B.
    if (index < 0 || static_cast<size_t>(index) >= roots.size())
        roots.push_back(t);
    else
        roots.insert(roots.begin() + index, t);
}

void Engine::RemoveRoot(Transform* t) {
    Scene* scene = t->gameObject_->scene_;
    if (!scene) return;
    auto& roots = scene->roots_;
    if (auto it = std::find(roots.begin(), roots.end(), t); it != roots.end()) roots.erase(it);
}

void Engine::SetSceneRecursive(GameObject* go, Scene* scene) {
    // Changes only the scene pointers. Root lists are handled separately by AddRoot and
    // RemoveRoot.
    go->scene_ = scene;
    for (Transform* child : go->transform_->children_) SetSceneRecursive(child->gameObject_, scene);
}

void Engine::MarkDestroy(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // The flag keeps an object from being queued twice.
        if (go->destroyPending_) return;
        go->destroyPending_ = true;
        destroyQueue_.emplace_back(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Format(LogLevel::Error,
                        "Destroying the Transform of '{0}' is not allowed; destroy the object instead",
                        c->gameObject_->name_);
            return;
        }
        if (c->destroyPending_) return;
        c->destroyPending_ = true;
        destroyQueue_.emplace_back(c);
    } else if (object) {
        // Engine-held assets (prefabs) are freed with the engine.
        Log::Format(LogLevel::Warning, "Destroy: {0} objects are released with the engine", object->TypeName());
    }
}

void Engine::ProcessDestroyQueue() {
    // Callbacks can lead back here; the outer call picks up whatever they add.
    if (destroying_) return;
    destroying_ = true;
    for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
        // Taking the batch out lets callbacks queue more objects without disturbing this loop.
        // Those go in the next round, up to 64 rounds, and anything beyond waits for a later call.
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (const auto& h : batch) {
            Object* o = h.get();
            // The object may already be gone, for example as a child of a tree destroyed earlier
            // in the batch.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyObjectNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
    destroying_ = false;
    CleanupDeadScenes();
}

namespace {
void CollectTree(GameObject* go, std::vector<Handle<GameObject>>& out) {
    // Parents come before children, so walking the result backwards reaches children first.
    out.emplace_back(go);
    for (Transform* child : go->transform()->children()) CollectTree(child->gameObject(), out);
}
}  // namespace

// Destroys a whole tree: OnDisable for all its behaviours, then OnDestroy, then detaching and
// freeing. Callbacks may add or free objects at any point, so each pass goes through handles and
// the tree is collected again before the memory is released.
void Engine::DestroyObjectNow(GameObject* root) {
    root->destroyPending_ = true;
    std::vector<Handle<GameObject>> tree;
    CollectTree(root, tree);

    auto behaviours = [](GameObject* go) {
        std::vector<Handle<Behaviour>> out;
        for (const auto& c : go->components_)
            if (c->isBehaviour_) out.emplace_back(static_cast<Behaviour*>(c.get()));
        return out;
    };
    // OnDisable, then OnDestroy, parents before children.
    for (const auto& h : tree)
        if (GameObject* go = h.get())
            for (const auto& hb : behaviours(go))
                if (Behaviour* b = hb.get()) {
                    DisableBehaviour(b);
                    routines_.StopAll(b);
                }
    for (const auto& h : tree)
        if (GameObject* go = h.get())
            for (const auto& hb : behaviours(go))
                if (Behaviour* b = hb.get(); b && b->awoken_) {
                    // Cleared before the call, so the later pass does not deliver OnDestroy a
                    // second time.
                    b->awoken_ = false;
                    Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
                }

    // The first handle is the root's; if a callback already freed it, nothing is left to do and
    // root must not be touched.
    if (!tree.front().get()) return;
    // Detach the root, then free the tree as it is now. Anything a callback attached
    // meanwhile goes with it, without callbacks of its own beyond the detach.
    Transform* t = root->transform_;
    if (t->parent_) {
        // The parent outlives this tree, so its child list must not keep a pointer to the freed
        // transform.
        auto& siblings = t->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
        t->parent_ = nullptr;
    } else {
        RemoveRoot(t);
    }
    std::vector<Handle<GameObject>> now;
    CollectTree(root, now);
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        GameObject* go = it->get();
        if (!go) continue;
        for (const auto& c : go->components_) {
            if (!c->isBehaviour_) continue;
            auto* b = static_cast<Behaviour*>(c.get());
            // Catches behaviours that the earlier callbacks added or enabled again; those already
            // handled have both flags off and go straight to Detach.
            if (b->live_) DisableBehaviour(b);
            if (b->awoken_) {
                b->awoken_ = false;
                Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
            }
            Detach(b);
        }
    }
    // Freeing waits until every behaviour in the tree is detached, and goes from children to
    // parents.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (GameObject* go = it->get()) FreeObject(go);
}

void Engine::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    // Each callback may free the component, so the handle is tested after OnDisable and again
    // after OnDestroy before c is used.
    Handle<Component> h(c);
    if (c->isBehaviour_) {
        auto* b = static_cast<Behaviour*>(c);
        DisableBehaviour(b);
        routines_.StopAll(b);
        if (!h) return;
        if (b->awoken_) {
            b->awoken_ = false;
            Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
        }
        if (!h) return;
        Detach(b);
    }
    auto& list = go->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            // The object's list owns the component, so erasing the entry frees it.
            list.erase(it);
            return;
        }
    }
}

void Engine::DestroyEverything() {
    const bool wasInFrame = inFrame_;
    inFrame_ = true;  // no Step from callbacks
    // Teardown callbacks may create new objects, which later rounds destroy in the normal way.
    // After 16 rounds the loop below takes over, so teardown ends.
    for (int round = 0; round < 16 && !objects_.empty(); ++round) {
        std::vector<Handle<GameObject>> roots;
        for (const auto& go : objects_)
            if (!go->transform_->parent_) roots.emplace_back(go.get());
        for (const auto& h : roots)
            if (GameObject* go = h.get()) DestroyObjectNow(go);
    }
    // Whatever callbacks kept creating goes without callbacks.
    while (!objects_.empty()) {
        GameObject* go = objects_.back().get();
        for (const auto& c : go->components_)
            if (c->isBehaviour_) Detach(static_cast<Behaviour*>(c.get()));
        Transform* t = go->transform_;
        // Children become roots of their scenes so that none keeps a pointer to the freed parent;
        // the loop reaches them later.
        for (Transform* child : t->children_) {
            child->parent_ = nullptr;
            AddRoot(child->gameObject_->scene_, child);
        }
        t->children_.clear();
        if (t->parent_) {
            auto& siblings = t->parent_->children_;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
            t->parent_ = nullptr;
        } else {
            RemoveRoot(t);
        }
        objects_.pop_back();
    }
    destroyQueue_.clear();
    for (auto& list : lists_) {
        list.items.clear();
        list.holes = 0;
    }
    pendingStart_.clear();
    inFrame_ = wasInFrame;
}

void Engine::CleanupDeadScenes() {
    // An unloaded scene is kept while objects remain in it, because RemoveRoot still follows their
    // scene pointers.
    std::erase_if(unloadedScenes_, [](const std::unique_ptr<Scene>& s) { return s->roots_.empty(); });
}

}  // namespace engine
