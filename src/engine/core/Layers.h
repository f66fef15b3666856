#pragma once
// Layer names of the current engine (32 layers). The defaults are 0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water" and 5 "UI"; a game names its own
// with SetLayerName or with build settings "layers.<index> = <name>".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    // The bit mask of the named layers (unknown names add nothing).
    static int32_t GetMask(std::initializer_list<std::string_view> names);
    static void SetLayerName(int layer, std::string_view name);
};

}  // namespace engine
