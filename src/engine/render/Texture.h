#pragma once
// Textures: Texture2D (pixels a program reads and writes) and RenderTexture (what a
// camera renders into).
//
//   auto tex = engine::Texture2D::Create(64, 32);                 // blank white pixels, RGBA32
//   tex->SetPixel(3, 4, {255, 0, 0, 255});
//   tex->Apply();                                                 // "upload" (counted)
//   if (tex->LoadImage(pngOrJpegBytes)) ...                       // takes the picture's size
//   auto png = tex->EncodeToPNG();                                // Result<std::string>
//
//   auto rt = engine::RenderTexture::Create(800, 600, 0);
//   camera->targetTexture = rt;  camera->Render();
//   engine::RenderTexture::SetActive(rt.get());
//   shot->ReadPixels({0, 0, 800, 600}, 0, 0);                     // from the active target
//
// Pixels are kept as Color32, row 0 at the bottom (the engine's texture space). A
// texture made "no longer readable" (Apply(..., true)) keeps its size but refuses
// pixel reads and writes from scripts (EncodeToPNG, ReadPixels fail with a message).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"
#include "engine/render/Asset.h"

namespace engine {

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };

class Texture2D final : public Asset {
  public:
    // A texture of width x height pixels, all `fill` (negative sizes become 0).
    static std::shared_ptr<Texture2D> Create(int width, int height, Color32 fill = {255, 255, 255, 255});
    static std::shared_ptr<Texture2D> Create(int width, int height, TextureFormat format, bool mipChain);
    Texture2D(int width, int height, Color32 fill);
    // The shared plain white 4 x 4 texture (what a material uses when it is given none).
    static const std::shared_ptr<Texture2D>& whiteTexture();

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }
    // 1 without a mip chain, else the levels down to 1 x 1.
    int mipmapCount() const;
    bool isReadable() const { return readable_; }

    // Row 0 is the bottom row. Out-of-range reads give clear black; writes are ignored.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    const std::vector<Color32>& pixels() const { return pixels_; }
    // The pixels for bulk work in place (width * height entries, row 0 at the bottom;
    // keep the size). Changes reach the graphics side with Apply, as SetPixel's do.
    std::vector<Color32>& mutablePixels() { return pixels_; }
    // Replaces size and pixels (`pixels` must hold width * height entries, else it is refused).
    bool SetPixels(int width, int height, std::vector<Color32> pixels);
    // New size, every pixel clear black (the contents are undefined in an engine; here zero).
    bool Reinitialize(int width, int height);

    // Hands the pixels to the graphics side. Counted (appliedCount), so tests can see uploads.
    // makeNoLongerReadable: scripts can no longer read or write the pixels.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    uint64_t appliedCount() const { return appliedCount_; }

    // Decodes PNG or JPEG bytes into the texture, which takes the picture's size (RGBA32,
    // or RGB24 for a picture without alpha). False, and the texture unchanged, when the
    // bytes are not a PNG or JPEG picture, are damaged, or are larger than
    // kMaxImageSide on a side (ImageCodec.h).
    bool LoadImage(std::string_view bytes, bool markNonReadable = false);
    // PNG bytes of the pixels (RGB for an RGB24 texture, RGBA otherwise).
    base::Result<std::string> EncodeToPNG() const;
    // Copies `source` (pixels of the active render target, RenderTexture::active()) into
    // this texture with its lower-left corner at (destX, destY). The part of `source`
    // outside the target and the part that lands outside this texture are skipped.
    // Fails without an active target or when the texture is not readable.
    base::Result<void> ReadPixels(const Rect& source, int destX, int destY);

    const char* TypeName() const override { return "Texture2D"; }

  private:
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    bool mipChain_ = true;
    bool readable_ = true;
    uint64_t appliedCount_ = 0;
    std::vector<Color32> pixels_;
};

// A render target: a colour buffer of Color32 (row 0 at the bottom) with an optional
// depth buffer (only its bit count is kept).
class RenderTexture final : public Asset {
  public:
    static std::shared_ptr<RenderTexture> Create(int width, int height, int depth = 24,
                                                 TextureFormat format = TextureFormat::ARGB32);
    RenderTexture(int width, int height, int depth, TextureFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    TextureFormat format() const { return format_; }

    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    const std::vector<Color32>& pixels() const { return pixels_; }
    std::vector<Color32>& mutablePixels() { return pixels_; }
    // Every pixel `color`.
    void Clear(Color color);

    // The target that ReadPixels reads (null: the screen, which cannot be read headless).
    // Belongs to the current engine.
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

    const char* TypeName() const override { return "RenderTexture"; }

  private:
    int width_ = 0;
    int height_ = 0;
    int depth_ = 0;
    TextureFormat format_ = TextureFormat::ARGB32;
    std::vector<Color32> pixels_;
};

}  // namespace engine
