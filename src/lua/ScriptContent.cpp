/*
 * Serves script texts from memory or a folder through the load slots of the host services,
 * recording what was asked for and released. Both kinds of load go through Read; the asynchronous
 * one also reads at once, and its handle withholds the text for a set number of frames. Loads are
 * counted per owner, and Unload drops an owner's whole count.
 */
#include "lua/ScriptContent.h"

#include <algorithm>

#include "base/Files.h"
#include "base/Paths.h"
#include "engine/core/Time.h"

namespace Framework::Lua {

namespace {

// A load that completes after a number of frames.
class ContentTextLoad final : public TextLoadHandle {
  public:
    ContentTextLoad(std::optional<std::string> text, int frames)
        : text_(std::move(text)), frames_(frames), start_(engine::Time::frameCount()) {}

    // With 4 frames and a start at frame 10, frame 11 gives 0.25 and frame 14 gives 1. Zero frames
    // are answered first, which avoids a division by zero.
    float PercentComplete() const override {
        if (frames_ == 0) return 1.0f;
        const uint64_t passed = engine::Time::frameCount() - start_;
        return std::min(1.0f, static_cast<float>(passed) / static_cast<float>(frames_));
    }
    bool IsDone() const override { return PercentComplete() >= 1.0f; }
    // An empty result means either not done yet or failed; IsDone tells the two apart.
    std::optional<std::string> Text() const override { return IsDone() ? text_ : std::nullopt; }

  private:
    std::optional<std::string> text_;
    int frames_;
    uint64_t start_;
};

}  // namespace

base::Result<std::string> ScriptContent::Read(const std::string& address) const {
    if (auto it = texts_.find(address); it != texts_.end()) return it->second;
    if (root_.empty()) return base::Fail("no content at " + address);
    base::Result<std::filesystem::path> path = base::JoinInside(root_, address);
    if (!path) return base::Fail(path.error());
    // With an error code, a file system error counts as missing content instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return base::Fail("no content at " + address);
    return base::ReadFile(*path);
}

void ScriptContent::Install(LuaHostServices& services) {
    // The slots do not keep the content alive. The object must already be owned by a shared_ptr
    // here, or this pointer is empty and every load through the slots fails.
    std::weak_ptr<ScriptContent> self = weak_from_this();
    services.LoadTextSync = [self](const std::string& address,
                                   const LuaValue& owner) -> base::Result<std::string> {
        if (auto content = self.lock()) return content->LoadSync(address, owner);
        return base::Fail("the script content is gone");
    };
    services.LoadTextAsync = [self](const std::string& address,
                                    const LuaValue& owner) -> std::shared_ptr<TextLoadHandle> {
        if (auto content = self.lock()) return content->LoadAsync(address, owner);
        return nullptr;
    };
    services.Unload = [self](const LuaValue& owner) {
        if (auto content = self.lock()) content->Unload(owner);
    };
}

base::Result<std::string> ScriptContent::LoadSync(const std::string& address, const LuaValue& owner) {
    syncRequests_.push_back(address);
    base::Result<std::string> text = Read(address);
    // Unlike in LoadAsync, a failed load is not counted, so it leaves nothing to release.
    if (text) ++held_[owner];
    return text;
}

std::shared_ptr<TextLoadHandle> ScriptContent::LoadAsync(const std::string& address, const LuaValue& owner) {
    asyncRequests_.push_back(address);
    base::Result<std::string> text = Read(address);
    ++held_[owner];  // a failed load is still held until its owner releases it
    return std::make_shared<ContentTextLoad>(
        text ? std::optional<std::string>(std::move(text).value()) : std::nullopt, asyncFrames_);
}

void ScriptContent::Unload(const LuaValue& owner) {
    releases_.push_back(owner.ToString());
    // One call releases all of the owner's loads, be it one or three.
    held_.erase(owner);
}

int ScriptContent::Held(const LuaValue& owner) const {
    auto it = held_.find(owner);
    return it == held_.end() ? 0 : it->second;
}

int ScriptContent::HeldTotal() const {
    int total = 0;
    for (const auto& [owner, count] : held_) total += count;
    return total;
}

}  // namespace Framework::Lua
