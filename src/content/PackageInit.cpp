// Package::InitializeAsync: the runtime data and the built-in local catalogs.
#include "content/Package.h"

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "content/Operations.h"

namespace content {

namespace fs = std::filesystem;

// Once initialized, a call gets a finished operation with the stored runtime data. A failure
// leaves initialized_ false, so a later call runs the steps again, but cacheScanned_ keeps it from
// repeating the cache scan.
AsyncOperationHandle Package::InitializeAsync() {
    if (initialized_) return resourceManager_.CreateCompletedOperation(runtimeData_ ? std::any(*runtimeData_) : std::any{}, {});
    auto op = std::make_shared<FunctionOperation>(resourceManager_, "InitializeAsync", [this](FunctionOperation& self) {
        if (!cacheScanned_) {
            bundleCache_.Scan();  // once: later presence checks use the index
            cacheScanned_ = true;
        }
        RuntimeData data;
        fs::path settings = fs::path(runtimePath_) / "settings.json";
        std::error_code ec;
        // A missing settings.json is no error: the default runtime data is used. One that is there
        // but can't be read or parsed fails the operation.
        if (fs::exists(settings, ec)) {
            auto text = base::ReadFile(settings);
            if (!text) {
                self.Complete(std::any{}, false, "cannot read " + base::Generic(settings));
                return;
            }
            auto parsed = RuntimeData::Parse(text.value());
            if (!parsed) {
                self.Complete(std::any{}, false, parsed.error());
                return;
            }
            data = std::move(parsed.value());
        }
        for (const auto& loc : data.CatalogLocations) {
            if (!base::StartsWith(loc->ProviderId(), kContentCatalogProvider)) continue;
            std::string id = ResolveInternalId(loc->InternalId());
            if (IsRemote(id)) continue;  // remote catalogs are the launcher's to check
            auto path = CheckLocalPath(id);
            // A catalog that lies outside the permitted folders or doesn't exist is skipped
            // quietly, while one that exists but can't be read or loaded fails the whole
            // initialization.
            if (!path || !fs::exists(path.value(), ec)) continue;
            auto text = base::ReadFile(path.value());
            auto locator = text ? LoadCatalogLocator(text.value()) : base::Fail(text.error());
            if (!locator) {
                self.Complete(std::any{}, false, "built-in catalog refused: " + locator.error());
                return;
            }
            AddResourceLocator(locator.value());
        }
        // A copy is kept because the original is moved into the result below. Both members are set
        // before Complete(), so a completion callback that calls InitializeAsync() again takes the
        // short way out.
        runtimeData_ = data;
        initialized_ = true;
        self.Complete(std::move(data), true, {});
    });
    return resourceManager_.StartOperation(op);
}

}  // namespace content
