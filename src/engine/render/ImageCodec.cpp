/*
 * Turns PNG and JPEG bytes into bottom-row-first RGBA pixels, and such pixels back into PNG bytes,
 * using stb for the formats themselves. DecodeImage goes from cheap checks to costly ones:
 * signature, byte length, header size, and only then the full decode. Both directions flip the
 * rows, because stb works from the top row down. Failures come back as a base::Fail with a
 * message, and no state is kept between calls.
 */
#include "engine/render/ImageCodec.h"

#include <stb_image.h>        // implementation from Debian's libstb
#include <stb_image_write.h>  // likewise

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace engine {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Lets unique_ptr release stb's buffer with stb's own free function on each return path of
// DecodeImage.
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Write callback for stb: context is the std::string that EncodePng passes in, and the encoder's
// output is appended to it piece by piece.
void AppendBytes(void* context, void* data, int size) {
    if (size > 0) static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

ImageFileType DetectImageType(std::string_view bytes) {
    if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
        return ImageFileType::Png;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return ImageFileType::Jpeg;
    return ImageFileType::Unknown;
}

base::Result<DecodedImage> DecodeImage(std::string_view bytes, int maxSide) {
    if (DetectImageType(bytes) == ImageFileType::Unknown) return base::Fail("not a PNG or JPEG picture");
    // stb takes the length as an int, so this must come before the cast below.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return base::Fail("the picture file is too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels))
        return base::Fail(std::string("unreadable picture header: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0) return base::Fail("the picture has no pixels");
    if (w > maxSide || h > maxSide)
        return base::Fail("the picture is " + std::to_string(w) + " x " + std::to_string(h) + ", more than " +
                          std::to_string(maxSide) + " on a side");
    int dw = 0, dh = 0, dc = 0;
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &dw, &dh, &dc, 4));
    if (!rgba) return base::Fail(std::string("the picture does not decode: ") + stbi_failure_reason());
    if (dw != w || dh != h) return base::Fail("the picture's size changed while decoding");
    DecodedImage out;
    out.width = w;
    out.height = h;
    // dc is the channel count of the file, not the 4 requested above; 2 means grey with alpha.
    out.hasAlpha = dc == 2 || dc == 4;
    out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // stb gives the top row first; the engine keeps the bottom row first.
    for (int y = 0; y < h; ++y) {
        // With h = 3, output row 0 reads stb's row 2. The size_t casts come first so that the
        // products are not computed in int.
        const stbi_uc* row = rgba.get() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4;
        Color32* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) dst[x] = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    }
    return out;
}

base::Result<std::string> EncodePng(int width, int height, const std::vector<Color32>& pixels, bool withAlpha) {
    if (width <= 0 || height <= 0) return base::Fail("a PNG needs at least one pixel");
    // The loops below index by width and height alone, so this equality is what keeps their reads
    // inside the vector.
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return base::Fail("the pixel count does not match the size");
    const int channels = withAlpha ? 4 : 3;
    std::vector<unsigned char> topFirst(pixels.size() * static_cast<size_t>(channels));
    for (int y = 0; y < height; ++y) {
        const Color32* src = pixels.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        unsigned char* dst = topFirst.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * channels;
        for (int x = 0; x < width; ++x) {
            dst[x * channels] = src[x].r;
            dst[x * channels + 1] = src[x].g;
            dst[x * channels + 2] = src[x].b;
            if (withAlpha) dst[x * channels + 3] = src[x].a;
        }
    }
    std::string out;
    // The last argument is the row stride in bytes; rows are packed without padding, so a 2-pixel
    // RGB row takes 6.
    if (!stbi_write_png_to_func(&AppendBytes, &out, width, height, channels, topFirst.data(), width * channels))
        return base::Fail("the PNG encoder failed");
    return out;
}

}  // namespace engine
