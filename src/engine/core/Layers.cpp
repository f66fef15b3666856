// LayerMask: the current engine's layer names and masks.
#include "engine/core/Engine.h"

namespace engine {

namespace {
Engine* E() { return Engine::Current(); }
}  // namespace

// An empty name is refused because it would match the first unnamed slot. The lowest index wins
// when names repeat.
int LayerMask::NameToLayer(std::string_view name) {
    Engine* e = E();
    if (!e || name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (e->layerNames_[i] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    Engine* e = E();
    if (!e || layer < 0 || layer >= 32) return {};
    return e->layerNames_[layer];
}
int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        const int layer = NameToLayer(n);
        // Layers 0 and 5 give 1 | 32 = 33. The shift is unsigned so that layer 31 can use the top
        // bit.
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int32_t>(mask);
}
// Does nothing without a current engine or when the layer is outside 0 to 31.
void LayerMask::SetLayerName(int layer, std::string_view name) {
    Engine* e = E();
    if (e && layer >= 0 && layer < 32) e->layerNames_[layer] = std::string(name);
}

}  // namespace engine
