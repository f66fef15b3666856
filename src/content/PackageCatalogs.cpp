// Package::LoadContentCatalogAsync: a catalog loaded at run time and added as a locator.
#include "content/Package.h"

#include "content/Operations.h"

namespace content {

// Fetches the catalog text, parses it into a locator and completes the operation with that
// locator. The locator joins the package's list before the operation completes, so whoever
// receives the result can already look up keys through it. A failed fetch or a refused catalog
// ends the operation with the error and leaves the list as it was.
AsyncOperationHandle Package::LoadContentCatalogAsync(const std::string& path, bool autoReleaseHandle,
                                                      const std::string& providerSuffix) {
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "LoadContentCatalog(" + path + ")", [this, path, providerSuffix](FunctionOperation& self) {
            std::string id = ResolveInternalId(path);
            // The text may arrive after the operation has gone or has moved to another generation.
            // The callback holds it weakly and compares generations, so late text is dropped and
            // adds no locator.
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            FetchText(id, [this, weak, generation, id, providerSuffix](base::Result<std::string> text) {
                auto me = weak.lock();
                if (!me || me->Generation() != generation) return;
                if (!text) {
                    me->Complete(std::any{}, false, text.error());
                    return;
                }
                auto locator = LoadCatalogLocator(text.value(), providerSuffix);
                if (!locator) {
                    me->Complete(std::any{}, false, "catalog " + id + " refused: " + locator.error());
                    return;
                }
                LocatorPtr l = std::move(locator.value());
                AddResourceLocator(l);
                me->Complete(l, true, {});
            }, TextLimits{MaxCatalogBytes(), 0});
        });
    op->autoRelease = autoReleaseHandle;
    auto handle = resourceManager_.StartOperation(op);
    if (autoReleaseHandle && op->IsDone()) resourceManager_.QueueNotify(op);
    return handle;
}

}  // namespace content
