/*
 * Loads one bundle file together with its manifest dependencies, either in one blocking call or
 * spread over frames. Both ways end in Adopt, which stores and registers the bundle. A load over
 * frames sits in file_ and moves on through PollFile, which a blocking access also uses to finish
 * what a routine began. LoadAsyncEx adds a job in ex_ on top: it starts the dependencies, watches
 * their progress records, then loads its own file. Routines keep their own pointer to the file
 * load or job, because the member is cleared once that work ends.
 */
#include "resources/AssetBundleInfo.h"

#include <set>
#include <source_location>

#include "content/BundleRegistry.h"
#include "data/ReflectionHelper.h"
#include "engine/core/Log.h"
#include "resources/AssetsBundleManager.h"
#include "resources/SafeCall.h"

using resources_detail::CallSafely;

namespace {

// The class a log line comes from (the caller's), for the "[<class>]: " prefix.
std::string ClassName(std::source_location where = std::source_location::current()) {
    return Common::Utils::ReflectionHelper::GetCurrentClassName(where);
}

}  // namespace

// ---- AssetBundleInfoLoadResult ----

std::shared_ptr<AssetBundleInfoLoadResult> AssetBundleInfoLoadResult::Create(uint32_t _totalCount,
                                                                             UpdateAssetBundleInfoLoadResult& _ur) {
    auto record = std::make_shared<AssetBundleInfoLoadResult>(_totalCount);
    std::weak_ptr<AssetBundleInfoLoadResult> weak = record;
    // An update that comes after the last holder has let go of the record is dropped.
    _ur = [weak](float progress, uint32_t loadedCount, bool isDone, std::shared_ptr<content::AssetBundle> bundle) {
        if (auto me = weak.lock()) me->UpdateProperty(progress, loadedCount, isDone, std::move(bundle));
    };
    return record;
}

// Overwrites every field but the total, the bundle included, so a caller that wants to keep a
// value passes the current one back, as the failure paths do with Progress() and LoadedCount().
void AssetBundleInfoLoadResult::UpdateProperty(float _progress, uint32_t _loadedCount, bool _isDone,
                                               std::shared_ptr<content::AssetBundle> _ab) {
    m_progress = _progress;
    m_loadedCount = _loadedCount;
    m_isDone = _isDone;
    m_assetBundle = std::move(_ab);
}

// ---- the loads in flight ----

// One file load over frames, shared by every routine that waits for the record.
struct AssetBundleInfo::FileLoad {
    size_t source = 0;  // index into sources_
    std::unique_ptr<content::AssetBundleCreateRequest> request;
    // Holds the message of the latest source that failed. It stays set when a later source then
    // loads, so success is judged by the bundle and not by an empty error.
    std::string error;
    bool ended = false;
};

// One LoadAsyncEx: its progress record and the records it waits on (to tell cycles).
struct AssetBundleInfo::ExLoad {
    std::shared_ptr<AssetBundleInfoLoadResult> result;
    UpdateAssetBundleInfoLoadResult update;
    // Filled as dependencies are found to need loading; WaitsOn follows these links from record to
    // record. They are weak, so a job does not keep the records it waits on alive.
    std::vector<std::weak_ptr<AssetBundleInfo>> waitingOn;
    bool ended = false;
};

// Ends a LoadAsyncEx whose routine stops before it finishes (its runner destroyed,
// the engine gone): the record is marked done with no bundle, so routines that
// share it or wait on it as a dependency are not left waiting.
struct AssetBundleInfo::ExGuard {
    std::shared_ptr<AssetBundleInfo> self;
    std::shared_ptr<ExLoad> job;

    // Called before the closing callbacks on the normal paths, which also turns the destructor
    // into a no-op. ex_ is cleared only while it still points at this job, so a newer job would be
    // left alone.
    void End() {
        job->ended = true;
        if (self->ex_ == job) self->ex_.reset();
    }
    // Runs when the coroutine frame is destroyed, also at a suspended co_await. Progress and count
    // keep their last values; only the done flag changes, with no bundle.
    ~ExGuard() {
        if (job->ended) return;
        End();
        job->update(job->result->Progress(), job->result->LoadedCount(), true, nullptr);
    }
};

// ---- AssetBundleInfo ----

AssetBundleInfo::AssetBundleInfo(std::string _path, std::string _name)
    : AssetBundleInfo(std::move(_path), std::move(_name), std::nullopt) {}

// The record starts with a single source and no checksum; fallbacks come only through SetSources.
AssetBundleInfo::AssetBundleInfo(std::string _path, std::string _name,
                                 std::optional<std::vector<std::string>> _dependencies)
    : m_name(std::move(_name)), m_arrDependencies(std::move(_dependencies)), sources_{{std::move(_path), 0}} {}

void AssetBundleInfo::SetSources(std::vector<Source> sources) {
    // Keeps the list non-empty: Path() takes front() and BeginFileLoad reads index 0 without
    // checking.
    if (sources.empty()) sources.push_back({});
    sources_ = std::move(sources);
}

// The path is that of the source that really loaded, which may be a fallback and not Path().
void AssetBundleInfo::Adopt(std::shared_ptr<content::AssetBundle> bundle, const std::string& path) {
    m_assetBundle = std::move(bundle);
    content::BundleRegistry::Current().Add(AssetsBundleManager::kLoaderName, path, m_assetBundle);
}

content::AssetBundle* AssetBundleInfo::AssetBundle() {
    // Only a blocking load already on the stack stops a new one, so a nested access during it gets
    // null and no recursion. A load over frames does not stop it: _AssetBundleLoad finishes the
    // file in flight.
    if (!IsValid() && !m_bIsLoading) (void)_AssetBundleLoad();
    if (IsValid()) {
        engine::Log::Info(engine::Log::Render("[{0}]: {1} sync load success", ClassName(), Path()));
        return m_assetBundle.get();
    }
    engine::Log::Error(engine::Log::Render("[{0}]: {1} sync load failed", ClassName(), Path()));
    return nullptr;
}

// Has no early return, so the flag is cleared on failure too. When a dependency fails, the
// bundle's own file is not tried.
base::Status AssetBundleInfo::_AssetBundleLoad() {
    m_bIsLoading = true;
    base::Status status = _AssetBundleDependenciesLoad();
    if (status) status = file_ ? FinishFileNow() : LoadFileNow();
    m_bIsLoading = false;
    if (!status) engine::Log::Error(status.error());
    return status;
}

base::Status AssetBundleInfo::_AssetBundleDependenciesLoad() {
    if (!m_arrDependencies) return base::Ok();
    // The list holds every dependency, direct or not (GetAllDependencies), so each
    // one's own file is all that has to load: no recursion, however long a chain
    // or whatever cycle the manifest has.
    AssetsBundleManager* manager = AssetsBundleManager::Instance();
    // Stops at the first dependency that has no record or does not load; those loaded before it
    // stay loaded. A list that names the bundle itself is harmless, as that entry is skipped.
    for (const std::string& name : *m_arrDependencies) {
        AssetBundleInfoPtr dep = manager->GetAssetBundleInfo(name);
        if (dep.get() == this) continue;
        if (dep && !dep->IsValid()) {
            base::Status loaded = dep->file_ ? dep->FinishFileNow() : dep->LoadFileNow();
            if (!loaded) engine::Log::Error(loaded.error());
        }
        if (!dep || !dep->IsValid()) {
            if (dep) engine::Log::Error(engine::Log::Render("[{0}]: {1} sync load failed", ClassName(), dep->Path()));
            return base::Fail(engine::Log::Render("[{0}]: {1} async load dependency failed", ClassName(), m_name));
        }
        engine::Log::Info(engine::Log::Render("[{0}]: {1} sync load success", ClassName(), dep->Path()));
    }
    return base::Ok();
}

base::Status AssetBundleInfo::LoadFileNow() {
    std::string error;
    // Tries the sources in order and stops at the first that loads. With two sources, a failure of
    // index 0 is logged as a warning and index 1 is tried; a failure there becomes the returned
    // error.
    for (size_t i = 0; i < sources_.size(); ++i) {
        auto loaded = content::AssetBundle::LoadFromFile(sources_[i].path, sources_[i].crc);
        if (loaded) {
            Adopt(std::move(loaded).value(), sources_[i].path);
            return base::Ok();
        }
        error = loaded.error();
        if (i + 1 < sources_.size())
            engine::Log::Warning(
                engine::Log::Render("[{0}]: {1}; loading {2} instead", ClassName(), error, sources_[i + 1].path));
    }
    return base::Fail(engine::Log::Render("[{0}]: {1}", ClassName(), error));
}

// Returns the load in flight if there is one, so callers share one request; otherwise starts with
// the first source.
std::shared_ptr<AssetBundleInfo::FileLoad> AssetBundleInfo::BeginFileLoad() {
    if (file_) return file_;
    auto load = std::make_shared<FileLoad>();
    load->request = std::make_unique<content::AssetBundleCreateRequest>(sources_[0].path, sources_[0].crc);
    file_ = load;
    return load;
}

bool AssetBundleInfo::PollFile() {
    // The local pointer keeps the load alive after file_ is reset below.
    std::shared_ptr<FileLoad> load = file_;
    if (!load) return true;
    if (!load->request->IsDone()) return false;
    auto result = load->request->TakeResult();
    if (result) {
        Adopt(std::move(result).value(), sources_[load->source].path);
    } else {
        load->error = engine::Log::Render("[{0}]: {1}", ClassName(), result.error());
        if (load->source + 1 < sources_.size()) {
            // Moves on to the fallback inside the same FileLoad, so routines sharing it need not
            // notice. Returning false makes the caller poll again, now with the new request; code
            // must therefore read load->request afresh after each poll.
            const Source& next = sources_[++load->source];
            engine::Log::Warning(engine::Log::Render("{0}; loading {1} instead", load->error, next.path));
            load->request = std::make_unique<content::AssetBundleCreateRequest>(next.path, next.crc);
            return false;
        }
    }
    load->ended = true;
    if (file_ == load) file_.reset();
    return true;
}

// Blocks on the current request until PollFile reports the end. The request is looked up again in
// each round, since a fallback replaces it. With no load in flight the answer depends on IsValid()
// alone.
base::Status AssetBundleInfo::FinishFileNow() {
    std::shared_ptr<FileLoad> load = file_;
    while (load && !PollFile()) load->request->Wait();
    if (IsValid()) return base::Ok();
    return base::Fail(load && !load->error.empty() ? load->error : m_name + " did not load");
}

// Walks the waitingOn links depth first with an explicit stack; the seen set ends the walk even if
// the links form a ring. If A waits on B and B lists A, the call with from A and target B finds B
// and returns true, so B does not wait for A. A record also counts as waiting on itself.
bool AssetBundleInfo::WaitsOn(const AssetBundleInfo& from, const AssetBundleInfo& target) {
    std::vector<const AssetBundleInfo*> pending{&from};
    std::set<const AssetBundleInfo*> seen{&from};
    while (!pending.empty()) {
        const AssetBundleInfo* at = pending.back();
        pending.pop_back();
        if (at == &target) return true;
        if (!at->ex_) continue;
        for (const auto& weak : at->ex_->waitingOn) {
            auto next = weak.lock();
            if (next && seen.insert(next.get()).second) pending.push_back(next.get());
        }
    }
    return false;
}

namespace {

// In the second case the caller has to keep the record alive until the routine ends.
std::shared_ptr<AssetBundleInfo> SelfOf(AssetBundleInfo& record) {
    if (auto self = record.weak_from_this().lock()) return self;
    // A record made outside a shared_ptr: refer to it without owning it.
    return std::shared_ptr<AssetBundleInfo>(std::shared_ptr<AssetBundleInfo>(), &record);
}

}  // namespace

// The body is a static coroutine taking the record as a shared_ptr, because the coroutine frame
// then owns it across frames; a member coroutine would hold only a bare this.
engine::Routine AssetBundleInfo::LoadCoroutine(Loaded _loaded) { return CoroutineBody(SelfOf(*this), std::move(_loaded)); }

engine::Routine AssetBundleInfo::LoadAsync(Loaded _loaded, RequestProgress _progress) {
    return AsyncBody(SelfOf(*this), std::move(_loaded), std::move(_progress));
}

engine::Routine AssetBundleInfo::LoadAsyncEx(ResultReceiver _rt, Loaded _loaded, ResultProgress _progress) {
    return AsyncExBody(SelfOf(*this), std::move(_rt), std::move(_loaded), std::move(_progress));
}

engine::Routine AssetBundleInfo::CoroutineBody(std::shared_ptr<AssetBundleInfo> self, Loaded loaded) {
    if (!self->IsValid() && !self->IsLoading()) {
        if (self->_AssetBundleLoad())
            engine::Log::Info(engine::Log::Render("[{0}]: {1} coroutine load success", ClassName(), self->m_name));
        co_await engine::NextFrame();
    }
    // A load over frames is running: its result is this routine's too.
    while (self->IsLoading()) {
        // Polls here as well, so a file load advances even if the routine that began it no longer
        // runs. While a LoadAsyncEx job waits for dependencies there may be no file load; PollFile
        // then returns true, but IsLoading() keeps the loop going.
        if (self->PollFile() && !self->IsLoading()) break;
        co_await engine::NextFrame();
    }
    CallSafely(loaded, self->SharedBundle().get());
    co_await engine::NextFrame();
}

engine::Routine AssetBundleInfo::AsyncBody(std::shared_ptr<AssetBundleInfo> self, Loaded loaded,
                                           RequestProgress progress) {
    if (self->IsValid()) {
        CallSafely(loaded, self->m_assetBundle.get());
        co_return;
    }
    std::shared_ptr<FileLoad> file = self->BeginFileLoad();  // the one in flight, if any
    // The end is read from the routine's own pointer, since another routine or a blocking access
    // may have finished the load and cleared file_. Progress is reported once more on the last
    // step, before the loaded callback.
    while (true) {
        self->PollFile();
        CallSafely(progress, *file->request);
        if (file->ended) break;
        co_await engine::NextFrame();
    }
    std::shared_ptr<content::AssetBundle> bundle = self->SharedBundle();
    if (bundle) {
        engine::Log::Info(engine::Log::Render("[{0}]: {1} async load success!", ClassName(), self->m_name));
    } else {
        if (!file->error.empty()) engine::Log::Error(file->error);
        engine::Log::Error(engine::Log::Render("[{0}]: {1} async load failed", ClassName(), self->m_name));
    }
    CallSafely(loaded, bundle.get());
}

engine::Routine AssetBundleInfo::SharedExBody(std::shared_ptr<AssetBundleInfo> self, std::shared_ptr<ExLoad> job,
                                              Loaded loaded, ResultProgress progress) {
    // Follows the other routine's job without driving it. No frame passes between a job being
    // ended and its record being marked done, so the last progress call sees the final record.
    while (!job->ended) {
        CallSafely(progress, job->result);
        co_await engine::NextFrame();
    }
    CallSafely(progress, job->result);
    CallSafely(loaded, self->SharedBundle().get());
}

engine::Routine AssetBundleInfo::AsyncExBody(std::shared_ptr<AssetBundleInfo> self, ResultReceiver rt, Loaded loaded,
                                             ResultProgress progress) {
    if (self->ex_) {
        // A load with dependencies already runs for this bundle: wait for it.
        std::shared_ptr<ExLoad> running = self->ex_;
        CallSafely(rt, running->result);
        co_await SharedExBody(self, running, std::move(loaded), std::move(progress));
        co_return;
    }
    // A record made without a manifest is treated as having no dependencies.
    const std::vector<std::string> dependencies = self->m_arrDependencies.value_or(std::vector<std::string>{});
    const auto depCount = static_cast<uint32_t>(dependencies.size());
    auto job = std::make_shared<ExLoad>();
    job->result = AssetBundleInfoLoadResult::Create(depCount, job->update);
    // Set before any callback runs, so a LoadAsyncEx started from inside the receiver joins this
    // job.
    self->ex_ = job;
    ExGuard guard{self, job};
    CallSafely(rt, job->result);
    uint32_t total = 1;  // load units: this bundle and every dependency that has to load

    // Dependencies start one after another, then load side by side.
    std::vector<std::shared_ptr<AssetBundleInfoLoadResult>> slots(depCount);
    // A refusal does not stop the loop: the other dependencies are still started and waited for,
    // and the failure is reported afterwards.
    bool refused = false;
    AssetsBundleManager* manager = AssetsBundleManager::Instance();
    for (uint32_t i = 0; i < depCount; ++i) {
        // The frame passes before the dependency starts, so a dependency's own first
        // step never starts the next one inside it: a long chain costs frames, not stack.
        co_await engine::NextFrame();
        AssetBundleInfoPtr dep = manager->GetAssetBundleInfo(dependencies[i]);
        if (!dep) {
            refused = true;
        } else if (!dep->IsValid() && !WaitsOn(*dep, *self)) {  // a dependency waiting on this one is a cycle: not awaited
            // Entered before the dependency starts, so that its own cycle test can already see
            // this link.
            job->waitingOn.push_back(dep);
            if (dep->ex_) {
                slots[i] = dep->ex_->result;  // already loading: share it
            } else {
                auto filled = std::make_shared<std::shared_ptr<AssetBundleInfoLoadResult>>();
                AssetsBundleManager::StartOnRunner(dep->LoadAsyncEx(
                    [filled](std::shared_ptr<AssetBundleInfoLoadResult> r) { *filled = std::move(r); }, nullptr,
                    nullptr));
                // Works because AsyncExBody reaches its receiver call before its first co_await.
                slots[i] = *filled;  // set by the dependency's first step
                if (!slots[i]) refused = true;
            }
            ++total;
        }
    }

    // An empty slot counts as loaded: already valid, part of a cycle, or refused. With three
    // dependencies, one valid beforehand, one done at 1 and one at 0.5, total is 3, loadedCount is
    // 2 and the progress is 1.5 / 3 = 0.5.
    while (depCount > 0) {
        uint32_t loadedCount = 0;
        float sum = 0;
        for (const auto& slot : slots) {
            if (!slot || slot->IsDone()) ++loadedCount;
            if (slot) sum += slot->Progress();
        }
        if (loadedCount == depCount) break;
        job->update(sum / static_cast<float>(total), loadedCount, false, nullptr);
        CallSafely(progress, job->result);
        co_await engine::NextFrame();
    }

    // A blocking access or LoadAsync may have loaded the bundle during the wait. This comes before
    // the dependencies are judged, so a failed one no longer matters here.
    if (self->IsValid()) {
        std::shared_ptr<content::AssetBundle> bundle = self->m_assetBundle;
        job->update(1, 0, true, bundle);
        CallSafely(progress, job->result);
        guard.End();
        CallSafely(loaded, bundle.get());
        co_return;
    }

    // Every slot is done by now, so one without a bundle is a load that failed.
    for (const auto& slot : slots)
        if (slot && !slot->AssetBundle()) refused = true;
    if (refused) {
        engine::Log::Error(engine::Log::Render("[{0}]: {1} async load dependency failed", ClassName(), self->m_name));
        guard.End();
        job->update(job->result->Progress(), job->result->LoadedCount(), true, nullptr);
        CallSafely(progress, job->result);
        CallSafely(loaded, nullptr);
        co_return;
    }

    std::shared_ptr<FileLoad> file = self->BeginFileLoad();
    while (true) {
        self->PollFile();
        if (file->ended) break;
        // The dependencies fill the first total - 1 units and the file the last. With total 3 and
        // the file half read this gives (3 - 1 + 0.5) / 3, about 0.83, carrying on from the 2 / 3
        // of two finished dependencies.
        const float p = (static_cast<float>(total) - 1 + file->request->progress()) / static_cast<float>(total);
        engine::Log::Info(engine::Log::Render("[{0}]: {1} async load progress is {2}", ClassName(), self->m_name, p));
        job->update(p, job->result->LoadedCount(), false, nullptr);
        CallSafely(progress, job->result);
        co_await engine::NextFrame();
    }

    std::shared_ptr<content::AssetBundle> bundle = self->SharedBundle();
    // Clears ex_ before the callbacks, so they no longer see this load as running and can start a
    // new one.
    guard.End();
    if (!bundle) {
        if (!file->error.empty()) engine::Log::Error(file->error);
        engine::Log::Error(engine::Log::Render("[{0}]: {1} async load failed", ClassName(), self->m_name));
        job->update(job->result->Progress(), job->result->LoadedCount(), true, nullptr);
        CallSafely(progress, job->result);
        CallSafely(loaded, nullptr);
        co_return;
    }
    // The waiting loop leaves without reporting the full count, so the count is raised to the
    // total here.
    job->update(1, job->result->TotalCount(), true, bundle);
    CallSafely(progress, job->result);
    CallSafely(loaded, bundle.get());
    engine::Log::Info(engine::Log::Render("[{0}]: {1} async load success!", ClassName(), self->m_name));
    co_await engine::NextFrame();
}
