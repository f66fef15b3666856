// LocalizationManager: the framework's default look for a new label.
#include "localisation/LocalizationManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"

using engine::Log;

namespace {

// Each colour channel is 50/255 = 0.19607843, a dark grey at full opacity.
constexpr engine::Color kDefaultLabelColor{0.19607843f, 0.19607843f, 0.19607843f, 1.0f};

}  // namespace

// A null label is ignored. A label without a RectTransform skips only the sizing and still gets
// its colour and layer.
void LocalizationManager::InitValue(engine::Text* label) {
    if (!label) return;
    label->SetColor(kDefaultLabelColor);
    if (engine::RectTransform* rect = label->rectTransform()) {
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 160);
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, 30);
        label->SetVerticesDirty();
    }
    const int layer = engine::LayerMask::NameToLayer("UI");
    // A negative result means no such layer exists; the label then keeps the layer it had.
    if (layer >= 0) {
        label->gameObject()->SetLayer(layer);
    } else {
        Log::Warning("InitValue: there is no layer named UI");
    }
}
