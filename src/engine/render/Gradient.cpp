/*
 * Evaluates gradients from unsorted key lists and converts colours between RGB and HSV. Evaluate
 * brings its time into 0..1, then has Sample work on the colour keys and the alpha keys
 * separately; Sample gets the two neighbouring keys from Bracket. The HSV conversions stand apart
 * and share no state with the gradient code.
 */
#include "engine/render/Gradient.h"

#include <cmath>

namespace engine {

namespace {

// The keys on either side of `t` (the same key twice when t is outside or on one).
template <typename Key>
void Bracket(const std::vector<Key>& keys, float t, const Key*& before, const Key*& after) {
    before = after = nullptr;
    for (const Key& k : keys) {
        // Among keys with equal times, >= keeps the last listed on the left and < the first listed
        // on the right, so keys at 0, 0.5, 0.5 and 1 make a hard step at 0.5.
        if (k.time <= t && (!before || k.time >= before->time)) before = &k;
        if (k.time >= t && (!after || k.time < after->time)) after = &k;
    }
    if (!before) before = after;
    if (!after) after = before;
}

// Needs at least one key, because the result is read through b; Evaluate checks for empty lists
// first.
template <typename Key, typename Mix>
auto Sample(const std::vector<Key>& keys, float t, GradientMode mode, Mix mix) {
    const Key* a = nullptr;
    const Key* b = nullptr;
    Bracket(keys, t, a, b);
    // On a doubled key a and b differ but share a time; returning b here avoids a division by
    // zero.
    if (mode == GradientMode::Fixed || a == b || b->time <= a->time) return mix(*b, *b, 0.0f);
    return mix(*a, *b, (t - a->time) / (b->time - a->time));
}

}  // namespace

Color Gradient::Evaluate(float time) const {
    const float t = std::isfinite(time) ? math::Clamp01(time) : 0.0f;
    Color out = Color::White();
    if (!colorKeys.empty()) {
        const Color c = Sample(colorKeys, t, mode, [](const GradientColorKey& a, const GradientColorKey& b, float u) {
            return Color{math::LerpUnclamped(a.color.r, b.color.r, u), math::LerpUnclamped(a.color.g, b.color.g, u),
                         math::LerpUnclamped(a.color.b, b.color.b, u), 1};
        });
        out.r = c.r;
        out.g = c.g;
        out.b = c.b;
    }
    if (!alphaKeys.empty())
        out.a = Sample(alphaKeys, t, mode, [](const GradientAlphaKey& a, const GradientAlphaKey& b, float u) {
            return math::LerpUnclamped(a.alpha, b.alpha, u);
        });
    return out;
}

void RGBToHSV(Color rgb, float& h, float& s, float& v) {
    const float mx = std::max({rgb.r, rgb.g, rgb.b});
    const float mn = std::min({rgb.r, rgb.g, rgb.b});
    const float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0.0f;
    if (d <= 0) {
        h = 0;
        return;
    }
    float sector;
    if (mx == rgb.r)
        sector = (rgb.g - rgb.b) / d;
    else if (mx == rgb.g)
        sector = 2 + (rgb.b - rgb.r) / d;
    else
        sector = 4 + (rgb.r - rgb.g) / d;
    h = sector / 6.0f;
    // For (1, 0, 0.5) the sector is -0.5 and the hue -0.083, which wraps to 0.917.
    if (h < 0) h += 1;
}

Color HSVToRGB(float h, float s, float v, bool hdr) {
    if (!std::isfinite(h)) h = 0;
    s = math::Clamp01(std::isfinite(s) ? s : 0.0f);
    if (!std::isfinite(v)) v = 0;
    if (!hdr) v = math::Clamp01(v);
    h -= std::floor(h);
    if (s == 0) return {v, v, v, 1};
    const float sector = h * 6.0f;
    // Rounding can leave h at exactly 1 for a tiny negative input; % 6 brings sector 6 back to 0.
    const int i = static_cast<int>(std::floor(sector)) % 6;
    const float f = sector - std::floor(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

}  // namespace engine
