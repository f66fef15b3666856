/*
 * Keeps pictures as flat Color32 arrays in main memory and moves pixels between them, encoded
 * image bytes and the active render target. Single-pixel access is bounds-checked in both classes,
 * while SetPixels, Reinitialize and LoadImage replace the whole array together with its size, so
 * that the two stay in step. ReadPixels copies from whatever SetActive last chose for the current
 * engine, so a target has to be set first. Uploads are only counted here; no graphics call is
 * made.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/EngineLocal.h"
#include "engine/render/ImageCodec.h"

namespace engine {

namespace {

// Both factors are widened before the multiplication, so a large picture cannot overflow int.
// Callers check the range first: at width 64, (3, 4) gives 4 * 64 + 3 = 259, but (64, 4) would
// land on the first pixel of row 5.
size_t PixelIndex(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

}  // namespace

// ---- Texture2D ---------------------------------------------------------------------

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, Color32 fill) {
    return std::make_shared<Texture2D>(width, height, fill);
}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, TextureFormat format, bool mipChain) {
    auto t = std::make_shared<Texture2D>(width, height, Color32{0, 0, 0, 0});
    // The format is a label on Color32 storage: it decides whether EncodeToPNG writes alpha and
    // whether ReadPixels forces alpha to 255.
    t->format_ = format;
    t->mipChain_ = mipChain;
    return t;
}

Texture2D::Texture2D(int width, int height, Color32 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // Sized from the clamped members, not the parameters: a width of -1 cast to size_t would ask
    // for an enormous buffer.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
}

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
    // Built by the first caller and then shared, so painting on it would change it for every user.
    static const std::shared_ptr<Texture2D> white = [] {
        auto t = Create(4, 4);
        t->SetName("White");
        return t;
    }();
    return white;
}

int Texture2D::mipmapCount() const {
    if (!mipChain_) return 1;
    int levels = 1;
    // Integer halving of the longer side: 64 x 32 goes 64, 32, 16, 8, 4, 2, 1 and gives 7 levels.
    // An empty texture still reports 1.
    for (int side = std::max(width_, height_); side > 1; side /= 2) ++levels;
    return levels;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    return pixels_[PixelIndex(x, y, width_)];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[PixelIndex(x, y, width_)] = c;
}

bool Texture2D::SetPixels(int width, int height, std::vector<Color32> pixels) {
    // The signs are tested first because negative sizes wrap when cast: -1 x -1 would come out as
    // 1 and match a single pixel.
    if (width < 0 || height < 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    return true;
}

bool Texture2D::Reinitialize(int width, int height) {
    // Tested before SetPixels does so, because the vector in its argument is built first.
    if (width < 0 || height < 0) return false;
    return SetPixels(width, height,
                     std::vector<Color32>(static_cast<size_t>(width) * static_cast<size_t>(height), {0, 0, 0, 0}));
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    ++appliedCount_;
    // Passing false later does not make the texture readable again; a successful LoadImage does,
    // unless it is told to mark it.
    if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::LoadImage(std::string_view bytes, bool markNonReadable) {
    auto decoded = DecodeImage(bytes);
    if (!decoded) return false;
    width_ = decoded->width;
    height_ = decoded->height;
    pixels_ = std::move(decoded->pixels);
    format_ = decoded->hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
    readable_ = !markNonReadable;
    ++appliedCount_;  // a loaded picture is uploaded at once
    return true;
}

base::Result<std::string> Texture2D::EncodeToPNG() const {
    if (!readable_) return base::Fail("Texture '" + name() + "' is not readable");
    return EncodePng(width_, height_, pixels_, format_ != TextureFormat::RGB24);
}

base::Result<void> Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
    if (!readable_) return base::Fail("Texture '" + name() + "' is not readable");
    RenderTexture* target = RenderTexture::active();
    if (!target) return base::Fail("ReadPixels needs an active render target");
    // Floor, not a plain cast, so a source starting at -0.5 begins at column -1. Sizes are
    // truncated: a width of 2.9 copies 2 columns.
    const int sx = static_cast<int>(std::floor(source.x)), sy = static_cast<int>(std::floor(source.y));
    const int sw = static_cast<int>(source.width), sh = static_cast<int>(source.height);
    const bool rgb = format_ == TextureFormat::RGB24;
    for (int j = 0; j < sh; ++j) {
        for (int i = 0; i < sw; ++i) {
            const int fx = sx + i, fy = sy + j, tx = destX + i, ty = destY + j;
            // A skipped pixel still advances both sides, so clipped copies stay aligned: with
            // source.x = -2 and destX = 0, the target's column 0 lands in column 2.
            if (fx < 0 || fy < 0 || fx >= target->width() || fy >= target->height()) continue;
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
            Color32 c = target->GetPixel(fx, fy);
            if (rgb) c.a = 255;
            pixels_[PixelIndex(tx, ty, width_)] = c;
        }
    }
    return {};
}

// ---- RenderTexture -----------------------------------------------------------------

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, int depth, TextureFormat format) {
    return std::make_shared<RenderTexture>(width, height, depth, format);
}

RenderTexture::RenderTexture(int width, int height, int depth, TextureFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), depth_(std::max(depth, 0)), format_(format) {
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32{0, 0, 0, 0});
}

Color32 RenderTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    return pixels_[PixelIndex(x, y, width_)];
}

void RenderTexture::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[PixelIndex(x, y, width_)] = c;
}

void RenderTexture::Clear(Color color) {
    std::fill(pixels_.begin(), pixels_.end(), Color32::FromColor(color));
}

namespace {
Handle<RenderTexture>& ActiveSlot() {
    // The slot is returned by reference so that SetActive can assign through it.
    static EngineLocal<Handle<RenderTexture>> active;
    return active.get();
}
}  // namespace

RenderTexture* RenderTexture::active() {
    return ActiveSlot().get();
}

void RenderTexture::SetActive(RenderTexture* target) {
    ActiveSlot() = Handle<RenderTexture>(target);
}

}  // namespace engine
