#include "engine/render/Asset.h"

namespace engine {

bool Asset::RetainForScripts() {
    if (scriptHolders_ == 0) {
        scriptSelf_ = weak_from_this().lock();
        if (!scriptSelf_) return false;  // not owned by a shared pointer: nothing to keep
    }
    ++scriptHolders_;
    return true;
}

void Asset::ReleaseFromScripts(Asset* asset) {
    if (!asset || asset->scriptHolders_ <= 0) return;
    if (--asset->scriptHolders_ > 0) return;
    // The last script holder is gone: drop the self reference outside the object,
    // which may delete it.
    std::shared_ptr<Asset> last = std::move(asset->scriptSelf_);
}

}  // namespace engine
