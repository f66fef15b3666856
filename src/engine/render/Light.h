#pragma once
// engine::Light: a light of the scene (colour, intensity, shadows). Headless nothing is
// lit; the values are what the game sets and tools read.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType : int { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows : int { None = 0, Hard = 1, Soft = 2 };

class Light final : public Behaviour {
    STOREY_COMPONENT(Light)

  public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    float range = 10;
    float spotAngle = 30;

    // Fields: "type", "color", "intensity", "shadows", "shadowStrength", "range", "spotAngle".
    static void DeclareFields(FieldList& f);
};

}  // namespace engine
