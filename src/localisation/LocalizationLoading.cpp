// LocalizationManager: loading a language's text table through ResManager,
// applying only the latest load, and parsing and setting the table.
#include "localisation/LocalizationManager.h"

#include <algorithm>
#include <utility>

#include "content/Assets.h"
#include "content/AsyncOperation.h"
#include "data/Serialization.h"
#include "engine/core/Log.h"
#include "resources/ResManager.h"

using engine::Log;
using engine::LogLevel;

std::string LocalizationManager::TextAddress(std::string_view language) {
    std::string address = kTextFolder;
    address.append(language);
    address += kTextSuffix;
    return address;
}

void LocalizationManager::LoadLocalizedText(Callback cb) {
    Sync();
    if (cb) waiting_.push_back(std::move(cb));
    const uint64_t sequence = ++loadSequence_;
    loadPending_ = true;
    const std::string address = TextAddress(curLanguage());
    std::weak_ptr<int> life = life_;
    // A finished record may serve the request before it returns; everything above is in place by then.
    ResManager::Instance()->LuaAPI_ALoadSync(
        address, AssetOwner(this),
        [this, life, sequence, address](const content::AsyncOperationHandle& handle) {
            if (life.expired()) return;
            OnTextLoaded(sequence, address, handle);
        });
}

void LocalizationManager::OnTextLoaded(uint64_t sequence, const std::string& address,
                                       const content::AsyncOperationHandle& handle) {
    Sync();
    if (sequence != loadSequence_) {
        // Overtaken by a newer load: that one applies its table and runs this one's callbacks.
        Log::Format(LogLevel::Log, "LoadLocalizedText: {0} was overtaken by a newer load and is not applied",
                    address);
        return;
    }
    loadPending_ = false;
    // Keep the asset while the manager's loads are released first, so that a load a
    // callback starts below is not released with them.
    const content::AsyncOperationHandle keep =
        handle.IsValid() ? handle.Acquire() : content::AsyncOperationHandle();
    ResManager::Instance()->AUnload(AssetOwner(this));

    engine::Object* obj = nullptr;
    if (keep.IsValid() && keep.Status() == content::AsyncOperationStatus::Succeeded)
        obj = keep.ResultObject();
    if (!obj) {
        Log::Format(LogLevel::Error, "LoadLocalizedText failed! path = {0} with err = {1}", address,
                    keep.IsValid() ? keep.OperationException() : std::string("no result"));
    }
    std::vector<Callback> callbacks = std::move(waiting_);
    waiting_.clear();
    LoadLocalizedTextCompleted(obj, [&callbacks] {
        for (const Callback& cb : callbacks) InvokeCallback(cb);
    });
    keep.Release();
    Initialize() = true;
}

bool LocalizationManager::ParseTable(std::string_view text, std::string_view name, TextTable& out) {
    auto record = Common::Template::Serialization<std::string, std::string>::FromJson(text);
    if (!record) {
        Log::Format(LogLevel::Error, "LoadLocalizedTextCompleted failed! text = {0} with err = {1}", name,
                    record.error());
        return false;
    }
    const std::vector<std::string>& keys = record->keys;
    const std::vector<std::string>& values = record->values;
    const size_t n = std::min(keys.size(), values.size());
    out.clear();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.insert_or_assign(keys[i], values[i]);  // the last of repeated keys wins
    return true;
}

void LocalizationManager::LoadLocalizedTextCompleted(engine::Object* obj, Callback cb) {
    Sync();
    if (obj) {
        if (const auto* asset = dynamic_cast<const content::TextAsset*>(obj)) {
            TextTable table;
            if (ParseTable(asset->text(), asset->name(), table)) {
                SetTable(std::move(table));
                InitAppLauncherText();
            }
        } else {
            Log::Format(LogLevel::Warning,
                        "LoadLocalizedTextCompleted: a {0} is not a text table; the table stays",
                        obj->TypeName());
        }
    }
    LocalizeAll();
    InvokeCallback(cb);
}

void LocalizationManager::SetTable(TextTable table) {
    dic_ = std::move(table);
    ++tableVersion_;
    ClearScriptMirrors();
}
