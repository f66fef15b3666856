#include "resources/ResManager.h"

#include <utility>

#include "common/CoroutineController.h"
#include "content/InternalIdResolver.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"

namespace {

// Scope flag for the pump (a nested OnUpdate from a callback does nothing).
class PumpScope {
  public:
    // The destructor clears the flag, so an exception leaving the pump does not block later
    // updates. Copying is deleted because the end of a copy would clear the flag while the pump is
    // still running.
    explicit PumpScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~PumpScope() { flag_ = false; }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

// The result still has its token in braces, in the form "{token}/folder/", so it must be resolved
// before it is used as a path. The closing slash lets a file name be appended directly.
std::string ResManager::ContentCacheDataFolder() {
    return "{" + std::string(content::kPersistentDataPathToken) + "}/" +
           std::string(Game::GameDefine::kContentCacheFolderName) + "/";
}

// Subscribing here (Init subscribes again) makes the atlas subscriber list, a function
// static, exist before this singleton's holder: statics go in reverse order, so the list
// is still there when the singleton unsubscribes at exit.
ResManager::ResManager() {
    // The callback captures this, so the subscription has to be removed before the manager is
    // gone; the destructor does that first.
    atlasSubscription_ = content::SpriteAtlasManager::AddAtlasRequested(
        [this](const std::string& name, AtlasAction action) { OnAltasRequested(name, std::move(action)); });
}

ResManager::~ResManager() {
    if (atlasSubscription_) content::SpriteAtlasManager::RemoveAtlasRequested(atlasSubscription_);
    // Records may outlive the manager (a script holds one): they stop pointing at it.
    for (AddressedAssetInfo* r = heldHead_; r;) {
        // The next record is read before the links are cleared, otherwise the walk would stop
        // after the first record.
        AddressedAssetInfo* next = r->nextHeld_;
        r->heldBy_ = nullptr;
        r->prevHeld_ = r->nextHeld_ = nullptr;
        r = next;
    }
    heldHead_ = nullptr;
}

// Puts the record at the head of the list in constant time. A record that is already linked is
// left where it is, so one with many handles appears once. The links are raw pointers that own
// nothing, so a record has to leave through ForgetHeld before it is destroyed.
void ResManager::LinkHeld(AddressedAssetInfo& record) {
    if (record.heldBy_ == this) return;
    record.heldBy_ = this;
    record.prevHeld_ = nullptr;
    record.nextHeld_ = heldHead_;
    if (heldHead_) heldHead_->prevHeld_ = &record;
    heldHead_ = &record;
}

// A record without a predecessor is the head, so the head moves on instead. With A, B, C linked,
// removing A makes B the head and clears B's back link. A record this manager does not hold is
// ignored.
void ResManager::ForgetHeld(AddressedAssetInfo& record) {
    if (record.heldBy_ != this) return;
    if (record.prevHeld_)
        record.prevHeld_->nextHeld_ = record.nextHeld_;
    else
        heldHead_ = record.nextHeld_;
    if (record.nextHeld_) record.nextHeld_->prevHeld_ = record.prevHeld_;
    record.prevHeld_ = record.nextHeld_ = nullptr;
    record.heldBy_ = nullptr;
}

// The old subscription is removed before the new one is added, so after repeated calls an atlas
// request still reaches this manager once. Shared records, owners and the queue are left as they
// are.
void ResManager::Init() {
    _dicAssetInfo.clear();
    if (atlasSubscription_) content::SpriteAtlasManager::RemoveAtlasRequested(atlasSubscription_);
    atlasSubscription_ = content::SpriteAtlasManager::AddAtlasRequested(
        [this](const std::string& name, AtlasAction action) { OnAltasRequested(name, std::move(action)); });
}

// ---- life cycle and pump ----

void ResManager::Reset() {
    // The flag must be cleared along with the queue: PushAddressedAssetInfo trusts it and would
    // otherwise refuse to queue these records again. They stay in the address table with their
    // callbacks, so a later request for the same path also serves the earlier waiters.
    for (auto& record : WaitPool) record->queued = false;
    WaitPool.clear();
}

// Starts queued records in the order they were queued, at most kMaxLoadsPerUpdate per pass. A
// record that turns out to be done or already loading uses up one of these turns as well.
void ResManager::OnUpdate() {
    if (WaitPool.empty() || pumping_) return;
    PumpScope scope(pumping_);
    // The length is read again before every take: records queued during the pass
    // are started in it while the limit allows.
    for (int started = 0; started < kMaxLoadsPerUpdate && !WaitPool.empty(); ++started) {
        // The local pointer keeps the record alive while its callbacks run, since a callback may
        // unload the owner and drop the record from the table. The queued flag is cleared before
        // that work, so the record can be queued again from inside it.
        AddressedAssetInfoPtr record = std::move(WaitPool.front());
        WaitPool.pop_front();
        record->queued = false;
        if (record->IsDone()) {
            record->ExecuteCallback();  // finished meanwhile: nothing to start
        } else if (!record->IsLoading()) {
            record->ExecuteLoad();
        }
    }
}

// The flag on the record replaces a search of the queue. A record that is already waiting also
// gives true; false means there was no record. The path argument is not used, because the record
// carries its own.
bool ResManager::PushAddressedAssetInfo(const std::string&, const AddressedAssetInfoPtr& asset) {
    if (!asset) return false;
    if (!asset->queued) {
        asset->queued = true;
        WaitPool.push_back(asset);
    }
    return true;
}

// Without an engine the routine is dropped unscheduled. The log entry is the caller's one sign of
// this, since nothing is returned.
void ResManager::StartOnRunner(engine::Routine routine) {
    if (!engine::Engine::Current()) {
        engine::Log::Error("No engine to run the load routine on");
        return;
    }
    Common::Utils::CoroutineController::Instance()->StartCoroutine(std::move(routine));
}
