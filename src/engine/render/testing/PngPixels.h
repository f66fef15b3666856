#pragma once
// Test helper: a PNG file's pixels as RGBA bytes with the top row first, the order
// the file stores them and pictures are checked in (engine::DecodeImage gives the
// rows bottom first, as textures hold them).
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/render/ImageCodec.h"

namespace engine::testing {

struct PngPixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool ok() const { return width > 0; }
};

// Empty (ok() false) when the bytes are not a PNG or JPEG picture.
inline PngPixels ReadPngPixels(std::string_view bytes) {
    PngPixels out;
    auto image = engine::DecodeImage(bytes);
    if (!image) return out;
    out.width = image->width;
    out.height = image->height;
    const auto w = static_cast<size_t>(out.width);
    const auto h = static_cast<size_t>(out.height);
    out.rgba.resize(w * h * 4);
    for (size_t y = 0; y < h; ++y) {
        const Color32* row = image->pixels.data() + (h - 1 - y) * w;
        unsigned char* to = out.rgba.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x, to += 4) {
            to[0] = row[x].r;
            to[1] = row[x].g;
            to[2] = row[x].b;
            to[3] = row[x].a;
        }
    }
    return out;
}

}  // namespace engine::testing
