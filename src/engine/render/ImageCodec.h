#pragma once
// Picture files: PNG and JPEG decoding and PNG encoding (stb).
//
// Decoding reads only PNG and JPEG (by their signatures; the other formats the
// decoder knows are refused) and checks the size in the header before it decodes,
// so a small file that claims a huge picture costs nothing: a side above
// kMaxImageSide is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"

namespace engine {

inline constexpr int kMaxImageSide = 8192;

struct DecodedImage {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;       // the file carries an alpha channel
    std::vector<Color32> pixels;  // row 0 is the bottom row
};

enum class ImageFileType { Unknown, Png, Jpeg };
ImageFileType DetectImageType(std::string_view bytes);

base::Result<DecodedImage> DecodeImage(std::string_view bytes, int maxSide = kMaxImageSide);

// PNG bytes of width x height pixels (row 0 at the bottom), RGBA or, without
// `withAlpha`, RGB.
base::Result<std::string> EncodePng(int width, int height, const std::vector<Color32>& pixels, bool withAlpha);

}  // namespace engine
