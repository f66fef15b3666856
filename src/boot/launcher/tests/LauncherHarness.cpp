/*
 * Builds what the launcher tests run against: sample content packed into temporary folders, a
 * local HTTP server holding a private copy of it, and an engine started on a data folder. A test
 * takes a packed folder, starts the server on it, then hands the server's lookup URL to a device
 * as a setting. Control then passes to the stepping loop, which runs engine frames until a
 * condition holds or wall time runs out, noting the progress text after each frame. Script output
 * and engine messages meet in one captured log, which tests search for results. Devices share
 * process-wide singletons, so one must be destroyed before the next is made.
 */
#include "LauncherHarness.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Hash.h"
#include "base/Strings.h"
#include "boot/BuiltinTemplates.h"
#include "boot/GameScheduler.h"
#include "boot/HintView.h"
#include "boot/LauncherHook.h"
#include "boot/launcher/CustomDownloaderInstall.h"
#include "define/GameDefine.h"
#include "content/ContentCatalog.h"
#include "content/build/ContentBuilder.h"
#include "content/server/LookupRoute.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "lua/LuaManager.h"
#include "scripting/LuaBridge.h"
#include "net/AES.h"
#include "net/HTTPManager.h"
#include "resources/ResManager.h"
#include "resources/ResourcesLua.h"
#include "scene/SceneHelper.h"
#include "platform/SDKManager.h"
#include "platform/SdkBindings.h"
#if __has_include("localisation/LocalizationManager.h")
#include "localisation/LocalizationManager.h"
// Lets DropSingletons() reset the localisation manager in builds that have it, while the harness
// still compiles in those that don't.
#define LAUNCHER_TEST_HAVE_LOCALISATION 1
#endif

namespace launcher_test {

namespace {

// print() in the scripts goes to the engine log, so tests can see what ran.
void BindTestPrint(Framework::Lua::LuaEnv& env) {
    // The "lua: " prefix is what ScriptPrinted() looks for, so the two must change together. The
    // replacement print joins its arguments with one space and counts them with select('#'), so
    // nils are kept: print("a", nil, 3) logs "lua: a nil 3".
    env.Namespace("LauncherTest").Function("Print", [](const std::string& text) {
        engine::Log::Info("lua: " + text);
    });
    (void)env.DoString(
        "print = function(...) local t = {} for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, "
        "...))) end "
        "LauncherTest.Print(table.concat(t, ' ')) end",
        "=print");
}

// Null when no prompt is open, the path finds no child, or the child has no button, so callers
// test the result before pressing.
engine::Button* PromptButton(const char* path) {
    engine::GameObject* hint = Game::HintView::OpenObject();
    if (!hint) return nullptr;
    engine::GameObject* go = Common::Utils::SceneHelper::FindTheChildByGo(hint, path, true);
    return go ? go->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

// ---- folders and files ----

void WriteText(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // Binary mode writes the bytes unchanged, so an MD5 taken of `text` also fits the file. Tests
    // rely on this when they write a catalog and its hash.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The result is Lua source that assigns a table. Arguments go between the quotes unescaped, so
// they must hold no quotes, backslashes or line breaks.
std::string VersionRecord(std::string_view appVer, std::string_view forceUpdate,
                          std::string_view customDownloader, std::string_view resVer,
                          std::string_view enableUpdate, std::string_view delCache) {
    // An absent del_cache and del_cache = "false" are different records: "" drops the whole line,
    // while the default "false" writes it.
    const std::string delCacheLine =
        delCache.empty() ? std::string() : "    del_cache = \"" + std::string(delCache) + "\",\n";
    return "Version = {\n    app_ver = \"" + std::string(appVer) + "\",\n    res_ver = \"" +
           std::string(resVer) + "\",\n    force_update = \"" + std::string(forceUpdate) + "\",\n" +
           delCacheLine + "    custom_downloader = \"" +
           std::string(customDownloader) + "\",\n    enable_update = \"" + std::string(enableUpdate) +
           "\",\n    platform = \"Linux\",\n}\n";
}

// A file that is missing or can't be opened reads as an empty string, with no error raised.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Merges into `to`: files of the same name are overwritten, but files found just in `to` stay. A
// caller that wants an exact copy has to clear the target first.
void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

namespace {

// The sample packed as v1 and v2 below a new temporary folder (removed at exit),
// signed by `key` when one is given.
SampleBuild PackSample(const content::SigningKey* key) {
    static std::deque<base::testing::TempDir> roots;  // a deque never moves its folders
    SampleBuild b;
    b.root = roots.emplace_back().path();
    b.v1 = b.root / "v1";
    b.v2 = b.root / "v2";
    const fs::path sample = fs::path(STOREY_SOURCE_DIR) / "sample";
    engine::Log::SetConsoleEnabled(false);
    content::build::BuildOptions options;
    // A null key leaves the content unsigned. The pointer is used by both builds below, so the key
    // must outlive this call.
    options.signingKey = key;
    auto v1 = content::build::BuildContent(sample, b.v1, options);
    // Set after v1 is built, since both builds share `options`; moved any earlier, the overlay
    // would end up in v1 too.
    options.overlays = {sample / "v2"};
    auto v2 = content::build::BuildContent(sample, b.v2, options);
    if (!v1 || !v2) throw std::runtime_error("cannot pack the sample content");
    return b;
}

}  // namespace

const SampleBuild& Sample() {
    // Packed on first use and then shared by the whole process, so treat the folders as read-only.
    // If packing throws, the static stays uninitialised and the next call tries again in a new
    // folder.
    static const SampleBuild build = [] {
        return PackSample(nullptr);
    }();
    return build;
}

const content::SigningKey& SampleKey() {
    // Generated once per process, so signatures can be checked against SampleKey() within a run
    // but don't carry over to another one.
    static const content::SigningKey key = [] {
        auto made = content::SigningKey::Generate();
        if (!made) throw std::runtime_error("cannot make a signing key");
        return std::move(made).value();
    }();
    return key;
}

const SampleBuild& SignedSample() {
    static const SampleBuild build = [] {
        return PackSample(&SampleKey());
    }();
    return build;
}

// ---- server ----

Server::Server(const fs::path& serverFolder) {
    // Serving a copy lets a test damage or replace files without spoiling the packed sample that
    // other tests share.
    CopyTree(serverFolder, folder_.path());
    server_ = std::make_unique<content::server::ContentServer>(folder_.path());
    server_->SetRequestLogging(false);
    // Players keep their connections open; a short keep-alive lets Stop() return soon.
    server_->http().set_keep_alive_timeout(1);
    // Runs on the server's threads while the test reads the list, hence the mutex. Returning
    // Unhandled lets normal routing go on, so requests that end in an error are recorded as well.
    server_->http().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(mutex_);
        // The path comes without its query string, so a search for "type=all" finds nothing even
        // after a lookup.
        paths_.push_back(req.path);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

Server::~Server() {
    // Must come before the members go: mutex_ and paths_ are declared after server_ and so are
    // destroyed first, while a request still running would use them.
    Stop();
}

void Server::Start() {
    // After the test's own routes, which thereby win over the lookup's folder.
    content::server::LookupRouteOptions lookup;
    lookup.accessCode = kAccessCode;
    content::server::AddLookupRoute(*server_, lookup);
    // Port 0 lets the system pick a free port, so servers don't collide. Ask for URLs after
    // Start(), once the port is known.
    auto port = server_->Bind("127.0.0.1", 0);
    if (!port) throw std::runtime_error("cannot bind the test content server");
    server_->Start();
}

void Server::Stop() {
    if (server_) server_->Stop();
}

std::string Server::LookupUrl() const {
    return BaseUrl() + "/sunkettle/ServerLink/server/getUrl4codeAndType?code=" + kAccessCode + "&type=all";
}

// Counts requests, not distinct paths: two fetches of "/dev/catalog.hash" and one of
// "/dev/catalog.json" give 3 for "catalog" and 1 for ".json".
size_t Server::Requests(std::string_view part) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& p : paths_)
        if (base::Contains(p, part)) ++n;
    return n;
}

std::vector<std::string> Server::Paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

void Server::ClearRequests() {
    std::lock_guard lock(mutex_);
    paths_.clear();
}

// ---- device ----

Device::Device(DeviceOptions options) : options_(std::move(options)) {
    engine::Log::SetConsoleEnabled(false);
    fs::create_directories(Persistent());
    fs::create_directories(Streaming());
    if (!options_.builtin.empty()) {
        // CopyTree() merges, so without this, files of an earlier built-in build would remain
        // beside the new ones after a restart on the same folder.
        fs::remove_all(Streaming() / "aa");
        CopyTree(options_.builtin, Streaming() / "aa");
    }
    // Made before the engine, so that messages from its start-up are captured too.
    log_ = std::make_unique<engine::LogCapture>();
    engine::EngineOptions eo;
    eo.persistentDataPath = Persistent();
    eo.streamingAssetsPath = Streaming();
    eo.temporaryCachePath = options_.data / "Cache";
    eo.dataPath = options_.data;
    eo.loadSettingsFiles = false;
    engine_ = std::make_unique<engine::Engine>(eo);
    engine::BuildSettings& settings = engine_->settings();
    if (!options_.lookupUrls.empty())
        settings.Set("launcher.lookup_urls", base::Join(options_.lookupUrls, ","));
    // Applied after the lookup URLs and before the web client reads its options, so settings given
    // by a test are in place by then.
    for (const auto& [key, value] : options_.settings) settings.Set(key, value);

    engine::WebClient::Default().SetOptions(engine::WebClientOptions::FromSettings(settings));
    poll_ = engine_->AddFrameHook(engine::FramePhase::EarlyUpdate, [] { engine::WebClient::PollDefault(); });
    (void)Common::Utils::AES::Configure(settings);
    // The launcher texts a previous run stored (what the launcher shows before the
    // text table is read, and all it has without one).
    static const std::pair<const char*, const char*> kTexts[] = {
        {"TXT_TIP_CHECK_SERVER", "Looking for the content server..."},
        {"TXT_TIP_CHECK_LOCAL_RES", "Checking local content..."},
        {"TXT_TIP_DOWNLOADING", "Downloading {0}"},
        {"TXT_TIP_UPDATE_CONTENT", "Version {0} needs a download of {1}. Continue?"},
        {"TXT_TIP_DOWNLOAD_FAIL", "The download failed. Try again?"},
        {"TXT_TIP_GO_STORE", "Version {1} is out (you have {0}). Update now?"},
    };
    // Fills in missing texts alone, so those stored by an earlier run on this folder are kept.
    for (const auto& [key, text] : kTexts)
        if (!engine::Prefs::HasKey(key)) engine::Prefs::SetString(key, text);
    Game::RegisterBootTypes();
    // RunToRest() starts the launcher through this hook, so it has to be installed by then.
    Game::GameLauncher::InstallHook();
    if (options_.customDownloader) Game::InstallCustomDownloader();
    auto& services = LuaManager::Services();
    Framework::Lua::InstallResourceServicesForLuaHost(services);
    Game::SDK::InstallHostServices(services);
    Game::GameLauncher::InstallHostServices(services);
    services.binders.push_back(&BindTestPrint);
}

namespace {
// The plain singletons live for the process; each run starts with fresh ones.
// Tearing the engine down may make some again (quit handlers): drop those too.
void DropSingletons() {
    ResManager::DestroyInstance();
    HTTPManager::DestroyInstance();
    SDKManager::DestroyInstance();
#ifdef LAUNCHER_TEST_HAVE_LOCALISATION
    LocalizationManager::DestroyInstance();
#endif
}
}  // namespace

Device::~Device() {
    // Order matters: singletons go while the engine still exists, the frame hook is released
    // before the engine it was added to, and the log goes last so that it also catches messages
    // from the teardown.
    DropSingletons();
    poll_.Reset();
    engine_.reset();
    DropSingletons();
    log_.reset();
}

std::string Device::LogText() const {
    std::string out;
    for (const auto& line : log_->Lines()) out += line + "\n";
    return out;
}

Game::GameLauncher* Device::Launcher() {
    // May create the launcher, which lets a test set time limits before the run. The const queries
    // use InstanceIfExists() instead, so that asking has no side effect.
    return Game::GameLauncher::Instance();
}

void Device::Record() {
    const std::string text = ProgressText();
    // Drops repeats that follow each other, not later returns: frames showing A, A, B, A are
    // stored as A, B, A. The first text is stored even if empty.
    if (progress_.empty() || progress_.back() != text) progress_.push_back(text);
}

bool Device::StepUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds costs no frame, and one
    // met by the last frame still counts when time is up.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Game time advances by a fixed 1/60 s per frame, however long the frame really takes,
        // whereas `seconds` limits wall time. The two can drift far apart.
        engine_->Step(1.0f / 60.0f);
        Record();
        // Transfers run on the client's own thread: give it a moment between frames.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Has no pause between frames and no time limit, so it suits letting the view settle; use
// StepUntil() to wait for a transfer.
void Device::Steps(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine_->Step(1.0f / 60.0f);
        Record();
    }
}

bool Device::Entered() const {
    Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    return launcher && launcher->EnterGameCount() > 0;
}

bool Device::RunToRest(double seconds) {
    engine_->Step(1.0f / 60.0f);
    Game::LauncherHook::Current().CheckUpdate();
    // True means either outcome, so callers check Entered() or PromptOpen() to learn which one it
    // was.
    return StepUntil([this] { return Entered() || PromptOpen(); }, seconds);
}

bool Device::RunToGame(double seconds) {
    if (!RunToRest(seconds)) return false;
    // The limit starts afresh here, so with the default of 30 the whole call can take about 60
    // seconds.
    return StepUntil(
        [this] {
            // Confirms whatever prompt is open, regardless of its text. A prompt that keeps coming
            // back is confirmed again until time runs out. Confirm() steps a frame itself, so the
            // Entered() test below sees its effect.
            if (PromptOpen()) Confirm();
            return Entered();
        },
        seconds);
}

bool Device::PromptOpen() const {
    return Game::HintView::OpenObject() != nullptr;
}

std::string Device::PromptText() const {
    engine::GameObject* hint = Game::HintView::OpenObject();
    if (!hint) return {};
    engine::GameObject* go =
        Common::Utils::SceneHelper::FindTheChildByGo(hint, Game::HintView::kContentPath, true);
    engine::Text* text = go ? go->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : std::string();
}

bool Device::PromptHasCancel() const {
    engine::Button* cancel = PromptButton(Game::HintView::kCancelPath);
    // The button may exist but be hidden, so being active is what counts as offering a cancel.
    return cancel && cancel->gameObject()->activeInHierarchy();
}

void Device::Confirm() {
    if (engine::Button* confirm = PromptButton(Game::HintView::kConfirmPath)) confirm->Press();
    // The frame runs even if there was no button to press, so a call without a prompt still
    // advances the game.
    Steps(1);
}

void Device::Cancel() {
    if (engine::Button* cancel = PromptButton(Game::HintView::kCancelPath)) cancel->Press();
    Steps(1);
}

std::string Device::ProgressText() const {
    Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    return launcher && launcher->updater ? launcher->updater->ProgressText() : std::string();
}

std::string Device::LastProgressLine() const {
    Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    engine::GameObject* logs = launcher && launcher->updater ? launcher->updater->GetGo("Logs") : nullptr;
    engine::Text* text = logs ? logs->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : std::string();
}

float Device::Progress() const {
    Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    // 0 also stands for "no launcher or view yet", so it doesn't prove that a download has begun.
    return launcher && launcher->updater ? launcher->updater->Progress() : 0.0f;
}

bool Device::ScriptPrinted(std::string_view text) const {
    // The prefix keeps an engine message with the same words from passing as script output. Lines
    // from the whole run count, however old.
    return log_->Contains("lua: " + std::string(text));
}

std::vector<std::string> CorruptCachedBundles(const fs::path& cache) {
    std::vector<std::string> corrupt;
    std::error_code ec;
    // The error_code forms don't throw: a missing cache folder gives an empty list, and an error
    // on the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() != "__data") continue;
        // The parent folder's name is the expected MD5: for "scripts/<hash>/__data" it is <hash>.
        const std::string hash = it->path().parent_path().filename().string();
        auto md5 = base::Md5FileHex(it->path());
        // A file that can't be read counts as corrupt, just like one whose bytes differ.
        if (!md5 || md5.value() != hash) corrupt.push_back(it->path().string());
    }
    return corrupt;
}

}  // namespace launcher_test
