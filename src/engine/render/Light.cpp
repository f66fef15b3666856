/*
 * Registers the light's settings under their field names, after those of Behaviour, so that a
 * light carries both sets.
 */
#include "engine/render/Light.h"

namespace engine {

void Light::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("type", &Light::type);
    f.Add("color", &Light::color);
    f.Add("intensity", &Light::intensity);
    f.Add("shadows", &Light::shadows);
    f.Add("shadowStrength", &Light::shadowStrength);
    f.Add("range", &Light::range);
    f.Add("spotAngle", &Light::spotAngle);
}

}  // namespace engine
