// HTTPManager: file transfers (download into the persistent-data folder, picture
// upload, existence check) and streaming text assets, each confined to its folder.
#include "net/HTTPManager.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/web/DownloadHandler.h"
#include "net/Base64.h"
#include "net/HTTPRequestDone.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::WebRequest;
using httpdetail::HasError;
using httpdetail::RequestDone;

namespace {
// A missing, unreadable, zero or negative header all give 0, which the callers treat as "length
// not known".
uint64_t ContentLength(const WebRequest& request) {
    auto header = request.GetResponseHeader("Content-Length");
    if (!header) return 0;
    auto value = base::ParseInt(base::TrimView(*header));
    return value && *value > 0 ? static_cast<uint64_t>(*value) : 0;
}

// Where a download may write: inside the persistent-data folder, also after
// symbolic links are followed.
base::Result<fs::path> DownloadTarget(std::string_view fullName) {
    const std::string root = engine::Application::persistentDataPath();
    if (root.empty()) return base::Fail("there is no persistent-data folder");
    if (fullName.empty()) return base::Fail("the target path is empty");
    fs::path target(fullName);
    // A relative name is joined to the root and may not climb out of it; an absolute one skips
    // this step and relies on the checks below.
    if (target.is_relative()) {
        auto joined = base::JoinInside(root, fullName);
        if (!joined)
            return base::Fail("the target path leaves the persistent-data folder: " + std::string(fullName));
        target = *joined;
    }
    target = base::NormalAbsolute(target);
    // The folder itself is refused as well as anything outside it, since the target has to be a
    // file within it.
    if (!base::IsInside(root, target) || target == base::NormalAbsolute(root))
        return base::Fail("the target path is outside the persistent-data folder: " + std::string(fullName));
    std::error_code ecRoot, ecTarget;
    // The second check compares resolved paths, so a link inside the folder that points elsewhere
    // is refused. weakly_canonical accepts a path whose last parts do not exist yet, as is usual
    // for a new download. The root is resolved too: if /data is a link to /mnt/d, the target
    // /data/a becomes /mnt/d/a, which lies inside /mnt/d but not inside /data.
    const fs::path realRoot = fs::weakly_canonical(root, ecRoot);
    const fs::path realTarget = fs::weakly_canonical(target, ecTarget);
    if (ecRoot || ecTarget || !base::IsInside(realRoot, realTarget) || realTarget == realRoot)
        return base::Fail("the target path resolves outside the persistent-data folder: " +
                          std::string(fullName));
    // The unresolved path is returned; the resolved one served only for the check.
    return target;
}

// A file the streaming text may come from: inside the streaming-assets folder.
base::Result<fs::path> StreamingFile(std::string_view path) {
    const std::string root = engine::Application::streamingAssetsPath();
    if (root.empty()) return base::Fail("there is no streaming-assets folder");
    if (path.empty()) return base::Fail("the path is empty");
    fs::path file(path);
    if (file.is_relative()) {
        auto joined = base::JoinInside(root, path);
        if (!joined) return base::Fail("the path leaves the streaming-assets folder: " + std::string(path));
        file = *joined;
    }
    std::error_code ecRoot, ecFile;
    // Both the path as written and the path with links resolved must lie inside the folder, and a
    // failure to resolve either one counts as outside.
    const fs::path realRoot = fs::weakly_canonical(root, ecRoot);
    const fs::path realFile = fs::weakly_canonical(file, ecFile);
    if (!base::IsInside(root, file) || ecRoot || ecFile || !base::IsInside(realRoot, realFile))
        return base::Fail("the path is outside the streaming-assets folder: " + std::string(path));
    return file;
}

// The callback runs before the log line, and both get the same sampled values. A length of 0 means
// the total is not known.
void ReportProgress(const WebRequest& request, uint64_t length, const HTTPProgress& progress) {
    const float fraction = request.downloadProgress();
    const uint64_t bytes = request.downloadedBytes();
    if (progress) progress(fraction, bytes, length);
    Log::Format(LogLevel::Log, "Download progress->{0} downloadedBytes->{1} length->{2}", fraction, bytes,
                length);
}

// The callback gets the request in both outcomes, so it has to check for an error itself.
engine::Routine TouchRoutine(engine::WebClient* client, std::shared_ptr<WebRequest> request, HTTPResult cb) {
    (void)request->Send(*client);
    RequestDone done{request};  // a named waiter: GCC 12 mishandles braced temporaries in co_await
    co_await done;
    if (HasError(*request)) Log::Info(HTTPManager::ForLog(request->error()));
    if (cb) cb(request);
}

// The strings and callbacks are taken by value because the routine goes on after DownloadFile has
// returned; references would dangle at the first suspension. The client is a bare pointer and must
// outlive the transfer.
engine::Routine DownloadRoutine(engine::WebClient* client, std::string url, std::string fullName,
                                HTTPResult cb, HTTPProgress progress, int timeout, uint64_t maxBytes) {
    auto request = WebRequest::Create(url, "GET");
    auto target = DownloadTarget(fullName);
    if (!target) {
        const std::string error = "DownloadFile refused: " + target.error();
        Log::Error(HTTPManager::ForLog(error));
        request->FailUnsent(error);
        // Waiting a frame keeps the callback of a refused download from running inside the
        // caller's own DownloadFile call.
        co_await engine::NextFrame();
        if (cb) cb(request);
        co_return;
    }
    auto handler = std::make_shared<engine::DownloadHandlerFile>(
        *target, engine::DownloadHandlerFile::Mode::ReplaceOnSuccess);
    handler->SetRemoveFileOnAbort(true);
    request->SetDownloadHandler(std::move(handler));
    // With 0 or less no time limit is set here, and the default for replies kept in memory is not
    // applied to files.
    if (timeout > 0) request->SetTimeout(timeout);
    request->SetMaxBodyBytes(maxBytes);
    co_await engine::NextFrame();

    Log::Format(LogLevel::Log, "Start download file _url-->{0} to file-->{1}", HTTPManager::ForLog(url),
                HTTPManager::ForLog(fullName));
    (void)request->Send(*client);
    uint64_t length = 0;
    // A frame that brought no new bytes and no length is not a new report: the log
    // and the callback hear of the first state and of each change (the last of which
    // is the end, reported before the callback).
    std::optional<std::tuple<uint64_t, uint64_t, float>> reported;
    while (true) {
        // The length is known once the headers are in, which may be in the same frame
        // as the end of the transfer: read it before the final report too.
        const bool done = request->isDone();
        // Asked again each frame until a length is found, then kept. A reply without the header
        // stays at 0 to the end.
        if (length == 0) length = ContentLength(*request);
        const std::tuple<uint64_t, uint64_t, float> now{request->downloadedBytes(), length,
                                                        request->downloadProgress()};
        // An empty optional differs from any tuple, so the first pass always reports, even with
        // nothing received. For a 1000-byte file whose frames show 0, 0, 400, 400 and 1000 bytes,
        // with the length arriving alongside the first 400, the reports are (0, 0), (400, 1000)
        // and (1000, 1000).
        if (reported != now) {
            ReportProgress(*request, length, progress);
            reported = now;
        }
        if (done) {
            // done was read before the report above, so the callback follows the report of the
            // final state, and the routine ends without another frame.
            if (cb) cb(request);
            co_return;
        }
        co_await engine::NextFrame();
    }
}

engine::Routine UploadRoutine(engine::WebClient* client, std::string url, std::string strBuffer,
                              std::string userID, std::string server, HTTPResult cb, HTTPProgress progress) {
    // This counts Base64 characters, not picture bytes: three bytes take four characters, and the
    // form adds its own parts to what is sent. Progress callbacks should therefore use the
    // fraction rather than divide the bytes sent by this total.
    const uint64_t total = strBuffer.size();
    // Decoded before any request exists, so bad input ends the routine with only a log line.
    auto picture = Common::Utils::Base64Decode(strBuffer);
    if (!picture) {
        Log::Error("UploadFile failed! the picture is not valid Base64: " + picture.error());
        co_return;
    }
    std::vector<engine::MultipartFormSection> sections;
    sections.push_back(engine::MultipartFormSection::File(
        "picture", std::string(picture->begin(), picture->end()), "avatar.png", "image/png"));
    if (!userID.empty()) sections.push_back(engine::MultipartFormSection::Data("user_id", userID));
    if (!server.empty()) sections.push_back(engine::MultipartFormSection::Data("server", server));
    auto request = WebRequest::PostForm(url, sections);
    (void)request->SetRequestHeader("User-Agent", "Norvik client");
    (void)request->SetRequestHeader("Accept-Encoding", "gzip");
    (void)request->SetRequestHeader("Charset", "utf-8");
    (void)request->SetRequestHeader("connection", "keep-alive");
    co_await engine::NextFrame();

    (void)request->Send(*client);
    while (true) {
        // The end is checked before progress is reported, so the final state reaches only cb. An
        // upload already done at the first check makes no progress call at all.
        if (request->isDone()) {
            if (HasError(*request)) Log::Info(HTTPManager::ForLog(request->error()));
            if (cb) cb(request);
            co_return;
        }
        if (progress) progress(request->uploadProgress(), request->uploadedBytes(), total);
        co_await engine::NextFrame();
    }
}
}  // namespace

std::string HTTPManager::LoadStreamingTextAsset(std::string_view filePath) {
    if (base::Contains(filePath, "://")) {
        const std::string lower = base::ToLower(filePath);
        if (base::StartsWith(lower, "file://")) {
            // Only the prefix is removed; the rest goes through StreamingFile below like a plain
            // path, so a file URL cannot reach outside the folder either.
            filePath.remove_prefix(7);  // "file:///x" -> "/x"
        } else if (base::StartsWith(lower, "http://") || base::StartsWith(lower, "https://")) {
            auto request = WebRequest::Get(std::string(filePath));
            request->SetMaxBodyBytes(maxReplyBytes_);
            const auto limit = syncWaitLimit_;
            // The request takes whole seconds, and the conversion drops the fraction: 1500 ms
            // becomes 1, and 400 ms would become 0 but is raised to 1.
            request->SetTimeout(static_cast<int>(
                std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limit).count())));
            (void)request->Send(client());
            // Blocks the calling thread, at most for the limit in milliseconds. A request still
            // running then is aborted, so the code below sees a finished request.
            WaitBounded(request, limit);
            if (HasError(*request)) {
                Log::Info(ForLog(request->error()));
                return {};
            }
            return request->text();
        } else {
            Log::Error(ForLog("LoadStreamingTextAsset refused: only http and https URLs are fetched: " +
                              std::string(filePath)));
            return {};
        }
    }
    auto file = StreamingFile(filePath);
    if (!file) {
        Log::Error(ForLog("LoadStreamingTextAsset refused: " + file.error()));
        return {};
    }
    auto text = base::ReadFile(*file);
    if (!text) {
        Log::Error(ForLog("LoadStreamingTextAsset failed! path = " + base::Generic(*file) +
                          " with err = " + text.error()));
        return {};
    }
    return std::move(text).value();
}

void HTTPManager::TouchFile(std::string _url, HTTPResult _cb) {
    auto request = WebRequest::Head(std::move(_url));
    // The callback is copied into the routine so that it is still usable here if no runner takes
    // it.
    if (!StartRoutine(TouchRoutine(&client(), request, _cb)))
        FailNow(request, "there is no routine runner", _cb);
}

void HTTPManager::DownloadFile(std::string _url, std::string _fullName, HTTPResult _cb,
                               HTTPProgress _progress, int timeout, uint64_t maxBytes) {
    // _cb is copied while the other arguments are moved, because the fallback still needs it. The
    // URL has been moved away by then, so the callback gets a fresh request with an empty URL that
    // carries only the error. The client is picked now; a later SetClient does not affect this
    // transfer.
    if (!StartRoutine(DownloadRoutine(&client(), std::move(_url), std::move(_fullName), _cb,
                                      std::move(_progress), timeout, maxBytes)))
        FailNow(WebRequest::Create("", "GET"), "there is no routine runner", _cb);
}

void HTTPManager::UploadFile(std::string _url, std::string _strBuffer, std::string _name, std::string _userID,
                             std::string _server, HTTPResult _cb, HTTPProgress _progress) {
    (void)_name;  // the file name is always "avatar.png"
    // As in DownloadFile, _cb is copied for the fallback, which hands over an empty request.
    if (!StartRoutine(UploadRoutine(&client(), std::move(_url), std::move(_strBuffer), std::move(_userID),
                                    std::move(_server), _cb, std::move(_progress))))
        FailNow(WebRequest::Create("", "POST"), "there is no routine runner", _cb);
}
