#include "boot/launcher/GameLauncher.h"

// The bundle downloads: sizes, the prompt, the progress, and the custom downloader's path.
#include <utility>

#include "boot/HintView.h"
#include "boot/launcher/LauncherSteps.h"
#include "boot/launcher/LauncherText.h"
#include "content/ResourceLocator.h"
#include "define/GameDefine.h"
#include "engine/core/Log.h"
#include "resources/ContentLoadEx.h"

namespace Game {

using engine::Log;
using engine::LogLevel;
using VersionInfo = GameDefine::VersionInfo;
namespace Text = LauncherText;
using namespace LauncherSteps;

engine::Routine GameLauncher::CheckUpdateHandler(bool ignoreHint) {
    Log::Format(LogLevel::Log, "updateHandler Status->{0}", StatusText(updateHandler));
    const content::LocatorPtr* locator =
        Succeeded(updateHandler) ? updateHandler.ResultAs<content::LocatorPtr>() : nullptr;
    auto map = locator ? std::dynamic_pointer_cast<content::ResourceLocationMap>(*locator) : nullptr;
    if (!map) {
        // The locators stay as they were: the content at hand still loads.
        Log::Error("updateHandler: the catalog did not load; playing the content at hand");
        EnterGame(false);
        co_return;
    }
    Log::Format(LogLevel::Log, "updateHandler Result->{0}", map->LocatorId());
    content::LocationList keyList;
    ResManager::KeyList keys = ResManager::Instance()->CullAndConvertValidKeyList(*map, keyList);
    if (VersionInfo::CustomDownloader()) {
        if (customDownloader_) {
            co_await GetDownloadSize(std::move(keyList), ignoreHint);
            co_return;
        }
        Log::Warning(
            "updateHandler: the custom downloader is not available; the content package downloads the "
            "bundles");
    }
    co_await GetDownloadSize(std::move(keys), ignoreHint);
}

engine::Routine GameLauncher::GetDownloadSize(ResManager::KeyList keys, bool ignoreHint) {
    content::AsyncOperationHandle sizing = ResManager::Instance()->GetDownloadSizeAsync(keys, this);
    co_await WaitForHandle(sizing);
    Log::Format(LogLevel::Log, "sizeHadler Status->{0}", StatusText(sizing));
    const int64_t* result = Succeeded(sizing) ? sizing.ResultAs<int64_t>() : nullptr;
    if (!result) {
        OfferRetry("the download size cannot be read");
        co_return;
    }
    const int64_t size = *result;
    Log::Format(LogLevel::Log, "sizeHadler Result->{0}", size);
    if (size <= 0) {
        EnterGame(false);
    } else if (ignoreHint) {
        Start(DownloadFiles(keys, static_cast<float>(size)));
    } else {
        const std::string prompt =
            Text::Format(GetText(Text::TXT_TIP_UPDATE_CONTENT),
                         Text::TargetVersion(VersionInfo::NewVerInt(), VersionInfo::ResVer()),
                         Text::Fixed2(Text::Megabytes(static_cast<double>(size))) + "MB");
        HintView::Show(prompt, [self = engine::Handle<GameLauncher>(this), keys, size] {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            Log::Format(LogLevel::Log, "file download total size->{0}", size);
            launcher->Start(launcher->DownloadFiles(keys, static_cast<float>(size)));
        });
    }
    co_await engine::NextFrame();
}

engine::Routine GameLauncher::GetDownloadSize(content::LocationList keyList, bool ignoreHint) {
    uint64_t sum = 0;
    for (const auto& location : keyList)
        if (const auto* options = location ? content::BundleOptions(*location) : nullptr)
            sum += static_cast<uint64_t>(std::max<int64_t>(options->BundleSize, 0));
    const float size = static_cast<float>(sum);
    if (size <= 0) {
        EnterGame(false);
        co_await engine::NextFrame();
        co_return;
    }
    co_await engine::NextFrame();
    if (ignoreHint) {
        Start(DownloadFiles(keyList, size));
    } else {
        const std::string prompt =
            Text::Format(GetText(Text::TXT_TIP_UPDATE_CONTENT),
                         Text::TargetVersion(VersionInfo::NewVerInt(), VersionInfo::ResVer()),
                         Text::Fixed1(Text::Megabytes(size)) + "MB");
        HintView::Show(prompt, [self = engine::Handle<GameLauncher>(this), keyList, size] {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            Log::Format(LogLevel::Log, "file download total size->{0}", size);
            launcher->Start(launcher->DownloadFiles(keyList, size));
        });
    }
    co_await engine::NextFrame();
}

engine::Routine GameLauncher::DownloadFiles(ResManager::KeyList keys, float totalSize) {
    content::AsyncOperationHandle download = ResManager::Instance()->DownloadDependenciesAsync(keys, this);
    const double total = totalSize;
    BeginDownloadProgress(total);
    const double start = total * download.PercentComplete();
    const double remaining = total - start;
    const std::string downloading = GetText(Text::TXT_TIP_DOWNLOADING);
    // The fraction is read once a frame: the package sums it over every bundle.
    for (float fraction = download.PercentComplete();
         download.IsValid() && !download.IsDone() && fraction < 1.0f; fraction = download.PercentComplete()) {
        const double done = total * fraction;
        downloadProgress_.done = done;
        const double bar = remaining > 0 ? Text::TruncatedPercent((done - start) / remaining) : 0.0;
        SetProgress(bar);
        SetProgressText(Text::Format(downloading, Text::SizeReadout(done, total, Text::Fixed1(bar))));
        co_await engine::NextFrame();
    }
    co_await WaitForHandle(download);
    SetProgress(100);
    SetProgressText(Text::Format(downloading, Text::SizeReadout(total, total, "100")));
    Log::Format(LogLevel::Log, "downloadHadler Status->{0}", StatusText(download));
    const bool succeeded = Succeeded(download);
    EndDownloadProgress(succeeded, succeeded ? std::string() : download.OperationException());
    if (succeeded) {
        co_await CheckUpdateHandler(false);
        co_return;
    }
    Log::Error("downloadHadler DownloadFiles Error!");
    HintView::Show(GetText(Text::TXT_TIP_DOWNLOAD_FAIL), [self = engine::Handle<GameLauncher>(this)] {
        if (GameLauncher* launcher = self.get()) launcher->Start(launcher->CheckUpdateHandler(true));
    });
}

engine::Routine GameLauncher::DownloadFiles(content::LocationList keyList, float totalSize) {
    std::vector<CustomDownloadItem> items;
    items.reserve(keyList.size());
    for (const auto& location : keyList) {
        const auto* options = location ? content::BundleOptions(*location) : nullptr;
        if (!options) continue;
        items.push_back(CustomDownloadItem{Common::Extend::ContentLoadEx::TransformFunc(*location), "",
                                           options->Hash, options->Crc,
                                           static_cast<uint64_t>(std::max<int64_t>(options->BundleSize, 0))});
    }
    std::shared_ptr<ICustomDownloadResult> run =
        customDownloader_ ? customDownloader_->CreateDownload(std::move(items)) : nullptr;
    const double total = totalSize;
    BeginDownloadProgress(total);
    const std::string downloading = GetText(Text::TXT_TIP_DOWNLOADING);
    while (true) {
        if (!run || (run->IsDone() && !run->IsSuccess())) {
            EndDownloadProgress(false, run ? "the custom downloader reported a failed download"
                                           : "the custom downloader is not available");
            Log::Error("downloadHadler DownloadFiles Error!");
            HintView::Show(GetText(Text::TXT_TIP_DOWNLOAD_FAIL), [self = engine::Handle<GameLauncher>(this)] {
                if (GameLauncher* launcher = self.get()) launcher->Start(launcher->CheckUpdateHandler(true));
            });
            co_return;
        }
        if (run->IsDone()) {
            EndDownloadProgress(true, {});
            SetProgress(100);
            SetProgressText(Text::Format(downloading, Text::SizeReadout(total, total, Text::Fixed1(100))));
            co_await CheckUpdateHandler(true);
            co_return;
        }
        const double current = static_cast<double>(run->CurrentSize());
        downloadProgress_.done = current;
        const double bar = total > 0 ? Text::TruncatedPercent(current / total) : 0.0;
        SetProgress(bar);
        SetProgressText(Text::Format(downloading, Text::SizeReadout(current, total, Text::Fixed1(bar))));
        co_await engine::NextFrame();
    }
}

void GameLauncher::BeginDownloadProgress(double total) {
    ++downloadProgress_.started;
    downloadProgress_.running = true;
    downloadProgress_.done = 0;
    downloadProgress_.total = total;
    lastFailure_.clear();
}

void GameLauncher::EndDownloadProgress(bool succeeded, const std::string& failure) {
    downloadProgress_.running = false;
    if (succeeded) {
        downloadProgress_.done = downloadProgress_.total;
        return;
    }
    // Each bundle's own failure has been logged where it happened.
    lastFailure_ = failure.empty() ? "the download failed" : failure;
}

}  // namespace Game
