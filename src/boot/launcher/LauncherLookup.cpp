#include "boot/launcher/GameLauncher.h"

// The server lookup: which content server this build talks to.
#include <filesystem>
#include <utility>

#include "base/Strings.h"
#include "boot/launcher/LauncherRecords.h"
#include "boot/launcher/LauncherSettings.h"
#include "boot/launcher/LauncherSteps.h"
#include "boot/launcher/LauncherText.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "platform/DeviceInfo.h"

namespace Game {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using VersionInfo = GameDefine::VersionInfo;
namespace Text = LauncherText;
using namespace LauncherSteps;

namespace {

// The mark of the maker's own server-link domain in a lookup endpoint.
constexpr std::string_view kServerLinkMark = "sunkettle";

}  // namespace

engine::Routine GameLauncher::CheckCDN() {
    HTTPManager::Table parameters;
    parameters.Set("locale", VersionInfo::Locale());
    parameters.Set("device", VersionInfo::Device());
    parameters.Set("platform", VersionInfo::Platform());
    parameters.Set("country_id", DeviceInfo::GetCountry());
    parameters.Set("appver", std::to_string(VersionInfo::AppVerInt()));
    HTTPManager::Table form;
    if (auto block = HTTPManager::Instance()->EncodeParams(parameters)) {
        form.Set("data", block.value());
    } else {
        Log::Error("CheckCDN: " + block.error());
    }
    Log::Format(LogLevel::Log, "CheckCDN appver->{0} platform->{1} locale->{2} country->{3} device->{4}",
                VersionInfo::AppVerInt(), VersionInfo::Platform(), VersionInfo::Locale(),
                DeviceInfo::GetCountry(), VersionInfo::Device());
    co_await GetDownloadServerUrl(0, form);
    co_await CheckContentPackage();
}

engine::Routine GameLauncher::GetDownloadServerUrl(int index, HTTPManager::Table form) {
    // Endpoints are tried in order; a transport failure moves on to the next one.
    for (;; ++index) {
        const std::vector<std::string>& endpoints = GameDefine::CDN();
        if (index < 0 || static_cast<size_t>(index) >= endpoints.size() || !VersionInfo::EnableUpdate())
            co_return;
        const std::string url = endpoints[static_cast<size_t>(index)];
        if (url.empty()) co_return;

        SetProgressText(GetText(Text::TXT_TIP_CHECK_SERVER));
        const bool serverLink = base::Contains(url, kServerLinkMark);
        HTTPManager::Table headers;
        if (serverLink) {
            const bool ios = engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer;
            const bool android = engine::Application::platform() == engine::RuntimePlatform::Android;
            const std::string appId = ios ? "tallyhall_quarnel_ioshw" : "tallyhall_quarnel_androidhw";
            headers.Set("content-type", "application/json");
            headers.Set("X-QNL-APP-ID", appId);
            headers.Set("X-QNL-APP-NAME", appId);
            headers.Set("X-QNL-VERSION", DeviceInfo::GetResVersion());
            headers.Set("X-QNL-CHANNEL", android ? "googleplay" : "gp_ios");
            headers.Set("X-QNL-TOKEN", "");
            headers.Set("X-FORWARDED-FOR", "");
            headers.Set("ENABLE_ENCRYPT", "0");
        } else {
            headers = HTTPManager::HEADERS();
        }

        HTTPManager* http = HTTPManager::Instance();
        HTTPManager::Request request = http->SendGet(url, headers, form);
        request->SetTimeout(timeouts_.lookup);
        request->SetMaxBodyBytes(LauncherSettings::FromEngine().maxLookupBytes);
        if (!request->isDone()) (void)request->Send(http->client());
        engine::WaitUntil finished([request] { return request->isDone(); });
        co_await finished;

        // Whatever happens next, the last stored answer is the fallback.
        GameDefine::ASSETS_CDN_URL() = engine::Prefs::GetString(kCdnUrlKey, "");

        if (request->isNetworkError() || request->isHttpError()) {
            Log::Error(ForLog(request->error().empty()
                                  ? "lookup failed with code " + std::to_string(request->responseCode())
                                  : request->error()));
            continue;
        }

        std::string found;
        if (serverLink) {
            auto record = http->DecodeResult<ServerListData<std::string>>(request, false);
            if (!record) {
                Log::Error("GetDownloadServerUrl: the lookup reply is unreadable: " + ForLog(record.error()));
                co_return;
            }
            if (!*record || !(*record)->data) co_return;
            auto payload = Common::Utils::ParseJsonRecord<QuarnelHotUpdateData>(*(*record)->data);
            if (!payload) {
                Log::Error("GetDownloadServerUrl: the hot-update record is unreadable: " +
                           ForLog(payload.error()));
                co_return;
            }
            // No record or no URL is no answer: the stored value stays in use.
            if (!*payload || (*payload)->updateUrl.empty()) {
                Log::Warning("GetDownloadServerUrl: the lookup reply names no content server");
                co_return;
            }
            std::string updateUrl = (*payload)->updateUrl;
            if (VersionInfo::IsDebug())
                updateUrl = RewriteForTestEnvironment(updateUrl, LauncherSettings::FromEngine());
            found = updateUrl + "/" + VersionInfo::Platform();
        } else {
            auto record = http->DecodeResult<ServerListData<DeviceResource>>(request, true);
            if (!record) {
                Log::Error("GetDownloadServerUrl: the device-resource reply is unreadable: " +
                           ForLog(record.error()));
                co_return;
            }
            if (!*record || !(*record)->data || !(*record)->data->server) {
                Log::Warning("GetDownloadServerUrl: the device-resource reply names no server");
                co_return;
            }
            found = (*record)->data->GetUrl();
        }
        GameDefine::ASSETS_CDN_URL() = found;
        engine::Prefs::SetString(kCdnUrlKey, found);
        if (auto saved = engine::Prefs::Save(); !saved) Log::Error("GetDownloadServerUrl: " + saved.error());
        co_await engine::NextFrame();
        co_return;
    }
}

}  // namespace Game
