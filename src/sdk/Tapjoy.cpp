/*
 * Carries an offer wall visit from request to script events and drives the service between the
 * steps. Start subscribes the Handle methods; ShowOfferWall then requests a placement, and the
 * answers come back through those methods, which log them and post to the Lua dispatcher where
 * scripts need to know. A dismissal also sets off a chain: balance query, then a spend of the
 * balance received. The state all of this shares is reached through State(), which starts afresh
 * whenever the running engine changes.
 */
#include "sdk/Tapjoy.h"

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/RunReport.h"
#include "lua/LuaManager.h"
#include "sdk/SdkServices.h"

namespace Game::SDK {

namespace {

using engine::Log;
using engine::LogLevel;
using Framework::Lua::LuaValue;

constexpr const char* kContentShow = "FS_ON_TAPJOY_CONTENT_SHOW";
constexpr const char* kContentDismiss = "FS_ON_TAPJOY_CONTENT_DISMISS";
constexpr const char* kRewardRequest = "FS_ON_TAPJOY_REWARD_REQUEST";
// Used both inside the template's JSON and in SetName, so the object can be found in the scene
// under this one name.
constexpr const char* kObjectName = "TapjoyOfferWall";

struct TapjoyState {
    // Serial of the engine the other fields belong to; 0 is also the value used while no engine is
    // running.
    uint64_t engineSerial = 0;
    std::optional<std::string> p;
    // One-shot request: ShowDefaultEarnedCurrencyAlert clears it after passing the call on.
    bool showAlert = false;
    engine::Handle<engine::GameObject> object;
};

// Compares serials on each call and wipes the state on a mismatch: if the state was filled under
// serial 1 and the engine now has serial 2, the placement, the flag and the object handle all go
// back to empty. Go through this function rather than keeping the reference across an engine
// restart.
TapjoyState& State() {
    static TapjoyState state;
    engine::Engine* current = engine::Engine::Current();
    const uint64_t serial = current ? current->serial() : 0;
    if (serial != state.engineSerial) {
        state = TapjoyState{};
        state.engineSerial = serial;
    }
    return state;
}

// Uses InstanceIfExists so that a notification does not bring up a Lua host by itself; with no
// host the event is dropped. The first argument is the event name, the rest its payload.
void Post(std::vector<LuaValue> args) {
    if (LuaManager* host = LuaManager::InstanceIfExists()) (void)host->DispathcLuaEvent(args);
}

// The service's own scene object: from its built-in template, at the scene root, kept
// across scene loads. One per engine, however often Start runs.
void CreateServiceObject(TapjoyState& s) {
    if (s.object.get() || !engine::Engine::Current()) return;
    // The template is registered only if its path is not listed yet, since it can already be there
    // when the object itself is gone.
    bool registered = false;
    for (const auto& path : engine::Resources::BuiltinPaths()) registered = registered || path == Tapjoy::kTemplatePath;
    if (!registered)
        (void)engine::Resources::AddBuiltin(Tapjoy::kTemplatePath, std::string(R"({"name": ")") + kObjectName + "\"}");
    engine::Prefab* prefab = engine::Resources::Load(Tapjoy::kTemplatePath);
    if (!prefab) return;
    engine::GameObject* go = engine::Instantiate(*prefab);
    if (!go) return;
    go->SetName(kObjectName);
    engine::DontDestroyOnLoad(go);
    // Stored last, so an early return above leaves the handle empty and the next Start tries
    // again.
    s.object = engine::Handle<engine::GameObject>(go);
}

}  // namespace

void Tapjoy::Start() {
    // The lambdas capture nothing and call static methods, so the subscription holds no pointer
    // into an object that could go away.
    OfferWallHandlers h;
    h.onConnectSuccess = [] { HandleConnectSuccess(); };
    h.onConnectFailure = [] { HandleConnectFailure(); };
    h.onGetCurrencyBalanceResponse = [](const std::string& c, int64_t b) { HandleGetCurrencyBalanceResponse(c, b); };
    h.onGetCurrencyBalanceFailure = [](const std::string& e) { HandleGetCurrencyBalanceResponseFailure(e); };
    h.onSpendCurrencyResponse = [](const std::string& c, int64_t b) { HandleSpendCurrencyResponse(c, b); };
    h.onSpendCurrencyFailure = [](const std::string& e) { HandleSpendCurrencyResponseFailure(e); };
    h.onEarnedCurrency = [](const std::string& c, int64_t a) { HandleEarnedCurrency(c, a); };
    h.onRequestSuccess = [](const std::string& p) { HandlePlacementRequestSuccess(p); };
    h.onRequestFailure = [](const std::string& p, const std::string& e) { HandlePlacementRequestFailure(p, e); };
    h.onContentReady = [](const std::string& p) { HandlePlacementContentReady(p); };
    h.onContentShow = [](const std::string& p) { HandlePlacementContentShow(p); };
    h.onContentDismiss = [](const std::string& p) { HandlePlacementContentDismiss(p); };
    SdkServices::OfferWall()->Subscribe(std::move(h));
    CreateServiceObject(State());
    Log::Info("Tapjoy Start");
}

void Tapjoy::ShowOfferWall(const std::string& name) {
    auto wall = SdkServices::OfferWall();
    if (!wall->IsConnected()) {
        Log::Info("Tapjoy ShowOfferWall: not connected");
        engine::RunReport::Summary("offerwall", "offer wall '" + name + "' asked for while not connected");
        // Scripts get a dismissal even though nothing was shown, so a script waiting for the end
        // of the visit is not left hanging. The return keeps p at its earlier value.
        Post({kContentDismiss});
        return;
    }
    wall->CreatePlacement(name);
    // Set before the request goes out, so p already names this placement when its answer arrives.
    State().p = name;
    engine::RunReport::Summary("offerwall", "offer wall '" + name + "' requested");
    wall->RequestContent(name);
}

void Tapjoy::ShowDefaultEarnedCurrencyAlert() {
    TapjoyState& s = State();
    if (!s.showAlert) return;
    SdkServices::OfferWall()->ShowDefaultEarnedCurrencyAlert();
    s.showAlert = false;
}

std::optional<std::string> Tapjoy::p() { return State().p; }
bool Tapjoy::showAlert() { return State().showAlert; }
void Tapjoy::SetShowAlert(bool show) { State().showAlert = show; }

void Tapjoy::HandleConnectSuccess() { Log::Info("Tapjoy connect success"); }
void Tapjoy::HandleConnectFailure() { Log::Warning("Tapjoy connect failed"); }

// A successful request only means that the service answered. Whether there is something to show is
// asked separately, and without content the visit ends here with a dismissal naming the placement.
void Tapjoy::HandlePlacementRequestSuccess(const std::string& placement) {
    auto wall = SdkServices::OfferWall();
    if (wall->IsContentAvailable(placement)) {
        wall->ShowContent(placement);
        return;
    }
    Log::Format(LogLevel::Log, "Tapjoy placement {0}: no content", placement);
    Post({kContentDismiss, placement});
}

void Tapjoy::HandlePlacementRequestFailure(const std::string& placement, const std::string& error) {
    Log::Format(LogLevel::Warning, "Tapjoy placement {0} request failed: {1}", placement, error);
    Post({kContentDismiss, placement, error});
}

void Tapjoy::HandlePlacementContentReady(const std::string& placement) {
    Log::Format(LogLevel::Log, "Tapjoy placement {0}: content ready", placement);
}

void Tapjoy::HandlePlacementContentShow(const std::string& placement) {
    Log::Format(LogLevel::Log, "Tapjoy placement {0}: content shown", placement);
    Post({kContentShow});
}

void Tapjoy::HandlePlacementContentDismiss(const std::string& placement) {
    Log::Format(LogLevel::Log, "Tapjoy placement {0}: content dismissed", placement);
    // The scripts are told first; the balance query that follows has no part in the event they
    // receive.
    Post({kContentDismiss});
    SdkServices::OfferWall()->GetCurrencyBalance();
}

void Tapjoy::HandleGetCurrencyBalanceResponse(const std::string& currencyName, int64_t balance) {
    Log::Format(LogLevel::Log, "Tapjoy currency balance: {0} {1}", currencyName, balance);
    // The balance just reported is the amount spent: an answer of 50 leads to SpendCurrency(50).
    // The chain ends there, as both spend handlers only log.
    SdkServices::OfferWall()->SpendCurrency(balance);
}

void Tapjoy::HandleGetCurrencyBalanceResponseFailure(const std::string& error) {
    Log::Format(LogLevel::Warning, "Tapjoy currency balance failed: {0}", error);
}

void Tapjoy::HandleSpendCurrencyResponse(const std::string& currencyName, int64_t balance) {
    Log::Format(LogLevel::Log, "Tapjoy spend currency: {0} {1}", currencyName, balance);
}

void Tapjoy::HandleSpendCurrencyResponseFailure(const std::string& error) {
    Log::Format(LogLevel::Warning, "Tapjoy spend currency failed: {0}", error);
}

void Tapjoy::HandleEarnedCurrency(const std::string& currencyName, int64_t amount) {
    Log::Format(LogLevel::Log, "Tapjoy earned currency: {0} {1}", currencyName, amount);
    // Zero and negative amounts are logged but never reach the scripts as a reward.
    if (amount > 0) Post({kRewardRequest, currencyName, amount});
}

}  // namespace Game::SDK
