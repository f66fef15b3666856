#pragma once
// engine::Gradient: colour and alpha keys over 0..1, evaluated by blending the keys on
// either side of a time (or, in Fixed mode, taking the key at or after it).
//
//   engine::Gradient g;                                  // white, alpha 1 throughout
//   g.colorKeys = {{engine::Color::Black(), 0}, {engine::Color::White(), 1}};
//   g.alphaKeys = {{0.2f, 0}, {1.0f, 1}};
//   engine::Color c = g.Evaluate(0.5f);                  // (0.5, 0.5, 0.5, 0.6)
//
// Colour and alpha are keyed separately; before the first key a channel holds the
// first key's value, after the last the last one's. Keys may be in any order. In object
// trees: {"colorKeys": [{"color": "#FFAA00", "time": 0}, ...], "alphaKeys": [{"alpha": 1,
// "time": 0}, ...], "mode": 0}.
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

struct GradientColorKey {
    Color color = Color::White();
    float time = 0;
    static void DeclareFields(RecordFields<GradientColorKey>& f) {
        f.Add("color", &GradientColorKey::color);
        f.Add("time", &GradientColorKey::time);
    }
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
    static void DeclareFields(RecordFields<GradientAlphaKey>& f) {
        f.Add("alpha", &GradientAlphaKey::alpha);
        f.Add("time", &GradientAlphaKey::time);
    }
};

enum class GradientMode : int { Blend = 0, Fixed = 1 };

struct Gradient {
    std::vector<GradientColorKey> colorKeys{{Color::White(), 0}, {Color::White(), 1}};
    std::vector<GradientAlphaKey> alphaKeys{{1, 0}, {1, 1}};
    GradientMode mode = GradientMode::Blend;

    // The colour at `time` (clamped to 0..1); white for a gradient without keys.
    Color Evaluate(float time) const;

    static void DeclareFields(RecordFields<Gradient>& f) {
        f.Add("colorKeys", &Gradient::colorKeys);
        f.Add("alphaKeys", &Gradient::alphaKeys);
        f.Add("mode", &Gradient::mode);
    }
};

// Hue, saturation and value in 0..1, as colour pickers use them.
void RGBToHSV(Color rgb, float& h, float& s, float& v);
// The colour of (h, s, v) with alpha 1; h wraps around, s is clamped to 0..1, and so is
// v unless `hdr` (values above 1 give brighter than white).
Color HSVToRGB(float h, float s, float v, bool hdr = true);

}  // namespace engine
