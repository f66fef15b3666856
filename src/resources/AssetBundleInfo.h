#pragma once
// AssetBundleInfo: the legacy bundle manager's record of one bundle name and
// location, and AssetBundleInfoLoadResult, the progress record of one load with
// dependencies.
//
// A record loads its bundle from Path (falling back to the application's copy
// when a downloaded copy does not load), synchronously on first access of
// AssetBundle() or over frames by its routines. Dependencies come from the
// manifest and are loaded first. One load runs per record at a time: a sync
// access finishes a file load that is in flight, and a second routine shares
// the running one instead of starting another. Once loaded, the bundle stays
// loaded. Main thread only; the manager starts the routines on CoroutineController.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "content/AssetBundle.h"
#include "engine/core/Routine.h"

// Overwrites a progress record: (progress, loaded count, done, bundle).
using UpdateAssetBundleInfoLoadResult =
    std::function<void(float _progress, uint32_t _loadedCount, bool _isDone, std::shared_ptr<content::AssetBundle> _ab)>;

class AssetBundleInfoLoadResult {
  public:
    // A record with `_totalCount` dependencies, not done; `_ur` receives the one
    // callback that changes it (it holds the record weakly).
    static std::shared_ptr<AssetBundleInfoLoadResult> Create(uint32_t _totalCount, UpdateAssetBundleInfoLoadResult& _ur);

    float Progress() const { return m_progress; }
    bool IsDone() const { return m_isDone; }
    uint32_t TotalCount() const { return m_totalCount; }
    uint32_t LoadedCount() const { return m_loadedCount; }
    // The bundle once done (null for a load that failed).
    content::AssetBundle* AssetBundle() const { return m_assetBundle.get(); }
    const std::shared_ptr<content::AssetBundle>& SharedBundle() const { return m_assetBundle; }

    explicit AssetBundleInfoLoadResult(uint32_t totalCount) : m_totalCount(totalCount) {}

  private:
    void UpdateProperty(float _progress, uint32_t _loadedCount, bool _isDone, std::shared_ptr<content::AssetBundle> _ab);

    float m_progress = 0;
    bool m_isDone = false;
    uint32_t m_totalCount = 0;
    uint32_t m_loadedCount = 0;
    std::shared_ptr<content::AssetBundle> m_assetBundle;
};

class AssetBundleInfo : public std::enable_shared_from_this<AssetBundleInfo> {
  public:
    using Loaded = std::function<void(content::AssetBundle*)>;
    // LoadAsync's progress: the engine's bundle request, each frame.
    using RequestProgress = std::function<void(const content::AssetBundleCreateRequest&)>;
    // LoadAsyncEx's progress: the progress record, each time it changes.
    using ResultProgress = std::function<void(const std::shared_ptr<AssetBundleInfoLoadResult>&)>;
    // Receives LoadAsyncEx's progress record in the routine's first step.
    using ResultReceiver = std::function<void(std::shared_ptr<AssetBundleInfoLoadResult>)>;

    // A file to load the bundle from; crc 0: not checked.
    struct Source {
        std::string path;
        uint32_t crc = 0;
    };

    AssetBundleInfo(std::string _path, std::string _name);
    AssetBundleInfo(std::string _path, std::string _name, std::optional<std::vector<std::string>> _dependencies);
    AssetBundleInfo(const AssetBundleInfo&) = delete;
    AssetBundleInfo& operator=(const AssetBundleInfo&) = delete;

    // The file the bundle loads from (the first source).
    const std::string& Path() const { return sources_.front().path; }
    void SetPath(std::string path) { sources_.front().path = std::move(path); }
    // Every file tried, in order: Path, then the fallbacks.
    const std::vector<Source>& Sources() const { return sources_; }
    void SetSources(std::vector<Source> sources);
    // Raised each time the manager hands the record out; informational.
    int32_t RefCount() const { return refCount_; }
    void SetRefCount(int32_t count) { refCount_ = count; }

    const std::string& Name() const { return m_name; }
    // From the manifest; none when there was no manifest when the record was made.
    const std::optional<std::vector<std::string>>& Dependencies() const { return m_arrDependencies; }
    bool IsValid() const { return m_assetBundle && m_assetBundle->loaded(); }
    bool IsLoading() const { return m_bIsLoading || file_ || ex_; }
    bool IsDone() const { return IsValid() && !IsLoading(); }

    // The bundle, loaded synchronously (with its dependencies) when it is not yet;
    // a file load in flight is finished instead of started again. Null when it
    // does not load (logged). Logs "... sync load success" / "... sync load failed".
    content::AssetBundle* AssetBundle();
    std::shared_ptr<content::AssetBundle> SharedBundle() const { return IsValid() ? m_assetBundle : nullptr; }

    // Loads synchronously when needed, then hands the bundle to `_loaded`.
    engine::Routine LoadCoroutine(Loaded _loaded);
    // Loads the file over frames (no dependencies) and hands the bundle (or null) to `_loaded`.
    engine::Routine LoadAsync(Loaded _loaded, RequestProgress _progress = {});
    // Loads the dependencies, then the file, over frames, reporting progress through
    // the record `_rt` receives in the first step. `_loaded` receives the bundle, or
    // null when it or a dependency fails (the record is then done with no bundle).
    engine::Routine LoadAsyncEx(ResultReceiver _rt, Loaded _loaded, ResultProgress _progress);

  private:
    struct FileLoad;
    struct ExLoad;
    struct ExGuard;

    base::Status _AssetBundleLoad();
    base::Status _AssetBundleDependenciesLoad();
    base::Status LoadFileNow();
    base::Status FinishFileNow();
    std::shared_ptr<FileLoad> BeginFileLoad();
    // Advances the file load in flight; true once it has ended (or none runs).
    bool PollFile();
    void Adopt(std::shared_ptr<content::AssetBundle> bundle, const std::string& path);
    // True when `from`'s running load waits, directly or through others, on `target`.
    static bool WaitsOn(const AssetBundleInfo& from, const AssetBundleInfo& target);

    static engine::Routine CoroutineBody(std::shared_ptr<AssetBundleInfo> self, Loaded loaded);
    static engine::Routine AsyncBody(std::shared_ptr<AssetBundleInfo> self, Loaded loaded, RequestProgress progress);
    static engine::Routine AsyncExBody(std::shared_ptr<AssetBundleInfo> self, ResultReceiver rt, Loaded loaded,
                                       ResultProgress progress);
    static engine::Routine SharedExBody(std::shared_ptr<AssetBundleInfo> self, std::shared_ptr<ExLoad> job,
                                        Loaded loaded, ResultProgress progress);

    bool m_bIsLoading = false;  // a synchronous load of this record is on the stack
    std::string m_name;
    std::optional<std::vector<std::string>> m_arrDependencies;
    std::shared_ptr<content::AssetBundle> m_assetBundle;
    std::vector<Source> sources_;
    int32_t refCount_ = 0;
    std::shared_ptr<FileLoad> file_;  // the file load in flight, shared by every routine
    std::shared_ptr<ExLoad> ex_;      // the LoadAsyncEx in flight, shared by later callers
};

using AssetBundleInfoPtr = std::shared_ptr<AssetBundleInfo>;
