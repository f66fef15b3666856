#pragma once
// engine::Asset: the base of the drawing assets (textures, sprites, materials, meshes).
//
// Assets are engine objects (handles and the Lua bridge can refer to them) owned by
// shared pointers: an asset lives as long as any holder keeps it (a renderer, an image,
// a sprite keeping its texture, a load record). Scripts are holders too: every script
// value that holds an asset keeps it alive (RetainForScripts / ReleaseFromScripts, used
// by the bridge), so an asset made for a script (a decoded picture, a screenshot)
// stays while the script keeps it and goes when the last script value is collected.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

class Asset : public Object, public std::enable_shared_from_this<Asset> {
  public:
    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }

    // One more script value holds the asset. Only for assets owned by a shared pointer
    // (anything made by the Create functions); false otherwise.
    bool RetainForScripts();
    // One script value less; the last one lets the asset go (which may delete it).
    static void ReleaseFromScripts(Asset* asset);
    int scriptHolders() const { return scriptHolders_; }

    const char* TypeName() const override { return "Asset"; }

  protected:
    Asset() = default;
    explicit Asset(std::string_view name) : name_(name) {}

  private:
    std::string name_;
    int scriptHolders_ = 0;
    std::shared_ptr<Asset> scriptSelf_;
};

// The owning pointer of an asset, or null when it is not owned by a shared pointer.
template <typename T>
std::shared_ptr<T> SharedFrom(T* asset) {
    if (!asset) return nullptr;
    return std::static_pointer_cast<T>(static_cast<Asset*>(asset)->weak_from_this().lock());
}
template <typename T>
std::shared_ptr<const T> SharedFrom(const T* asset) {
    if (!asset) return nullptr;
    return std::static_pointer_cast<const T>(static_cast<const Asset*>(asset)->weak_from_this().lock());
}

}  // namespace engine
