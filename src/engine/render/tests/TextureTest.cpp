// Textures, render targets and picture files: decoding with its refusals, encoding,
// and reading pixels back from a render target.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
#include <string>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"

namespace {

using engine::Color32;
using engine::Texture2D;
using engine::TextureFormat;

// The stb writers may hand over one picture in several pieces, so each piece is added to the
// string behind `context` rather than replacing it.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A 3 x 2 texture whose pixels all differ; row 0 (the bottom row) is red-ish.
std::shared_ptr<Texture2D> Sample() {
    // The casts to uint8_t stay in range: alpha is lowest at (2, 1) with 255 - 20 - 100 = 135, and
    // red is lowest at x = 2 with 100. Alpha varies as well, so a round trip that loses it is
    // noticed.
    auto t = Texture2D::Create(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            t->SetPixel(x, y, {static_cast<uint8_t>(200 - 50 * x), static_cast<uint8_t>(100 * y), 7,
                               static_cast<uint8_t>(255 - 10 * x - 100 * y)});
    return t;
}

// Encodes a plain picture in which each channel, alpha included, is 0x40. Rows are tightly packed,
// so the stride is w * channels bytes; the size_t cast comes first so that the whole size is
// computed in size_t.
std::string Png(int w, int h, int channels) {
    std::string bytes;
    std::string pixels(static_cast<size_t>(w) * h * channels, '\x40');
    stbi_write_png_to_func(&Append, &bytes, w, h, channels, pixels.data(), w * channels);
    return bytes;
}

class Textures : public engine::testing::HeadlessEngineTest {};

TEST_F(Textures, PngRoundTripKeepsEveryPixelAndTheBottomRowFirst) {
    auto original = Sample();
    auto png = original->EncodeToPNG();
    ASSERT_TRUE(png) << png.error();
    // A PNG starts with the byte 0x89, and the three letters follow it.
    EXPECT_EQ(png->substr(1, 3), "PNG");

    // Starts at 1 x 1, so the sizes checked below can come from LoadImage alone.
    auto loaded = Texture2D::Create(1, 1);
    ASSERT_TRUE(loaded->LoadImage(*png));
    ASSERT_EQ(loaded->width(), 3);
    ASSERT_EQ(loaded->height(), 2);
    EXPECT_EQ(loaded->format(), TextureFormat::RGBA32);
    // Comparing whole arrays also checks row order: if just one direction flipped the picture, the
    // green values 0 (row 0) and 100 (row 1) would change places.
    EXPECT_EQ(loaded->pixels(), original->pixels());
}

TEST_F(Textures, AnRgbTextureEncodesWithoutAlphaAndLoadsAsRgb) {
    auto rgb = Texture2D::Create(2, 2, TextureFormat::RGB24, false);
    // Alpha is set to 0 on purpose: the file has no alpha channel, so the decoded pixel must come
    // back with 255 instead.
    rgb->SetPixel(1, 0, {10, 20, 30, 0});
    auto png = rgb->EncodeToPNG();
    ASSERT_TRUE(png);
    auto decoded = engine::DecodeImage(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_FALSE(decoded->hasAlpha);
    // Index 1 is (1, 0) in a picture 2 wide, so decoded pixels also start with the bottom row;
    // with the top row first this pixel would be at index 3.
    EXPECT_EQ(decoded->pixels[1], (Color32{10, 20, 30, 255}));
    auto t = Texture2D::Create(1, 1);
    ASSERT_TRUE(t->LoadImage(*png));
    EXPECT_EQ(t->format(), TextureFormat::RGB24);
}

TEST_F(Textures, JpegDecodes) {
    std::string jpg;
    std::string pixels(16 * 8 * 3, '\x80');
    ASSERT_TRUE(stbi_write_jpg_to_func(&Append, &jpg, 16, 8, 3, pixels.data(), 90));
    auto t = Texture2D::Create(1, 1);
    ASSERT_TRUE(t->LoadImage(jpg));
    EXPECT_EQ(t->width(), 16);
    EXPECT_EQ(t->height(), 8);
    // JPEG is lossy, so the grey 0x80 (128) is accepted within 3 steps.
    EXPECT_NEAR(t->GetPixel(5, 5).g, 128, 3);
}

TEST_F(Textures, BytesThatAreNotAnAcceptablePictureLeaveTheTextureAsItWas) {
    std::string bmp;
    std::string pixels(4 * 4 * 3, '\x10');
    stbi_write_bmp_to_func(&Append, &bmp, 4, 4, 3, pixels.data());
    const std::string png = Png(2, 2, 4);
    // PNG stores the width big-endian: 0x23 * 256 + 0x28 = 8960 + 40 = 9000. The chunk's checksum
    // still belongs to width 2, which is why the cases also hold a properly encoded picture that
    // is too wide.
    std::string claimsHuge = png;  // IHDR width (bytes 16..19) patched to 9000; nothing else changed
    claimsHuge[16] = 0;
    claimsHuge[17] = 0;
    claimsHuge[18] = 0x23;
    claimsHuge[19] = 0x28;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not a picture at all"},
        {"a BMP picture", bmp},
        {"a PNG cut short", png.substr(0, png.size() / 2)},
        {"a PNG signature only", png.substr(0, 8)},
        {"a PNG header claiming 9000 pixels wide", claimsHuge},
        {"a real PNG 8193 pixels wide", Png(8193, 1, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new texture for each case keeps one refusal from affecting the next. Its size and
        // colour match none of the pictures, so even a partly applied load would show.
        auto t = Texture2D::Create(5, 4, Color32{1, 2, 3, 4});
        EXPECT_FALSE(t->LoadImage(c.bytes));
        EXPECT_EQ(t->width(), 5);
        EXPECT_EQ(t->height(), 4);
        EXPECT_EQ(t->GetPixel(0, 0), (Color32{1, 2, 3, 4}));
        EXPECT_EQ(t->appliedCount(), 0u);
    }
    // Together with the refused 8193 case this fixes the width limit exactly: 8192 passes and one
    // more pixel does not.
    EXPECT_TRUE(Texture2D::Create(1, 1)->LoadImage(Png(8192, 1, 4))) << "the largest side still allowed";
}

TEST_F(Textures, ReadPixelsCopiesFromTheActiveTargetAndSkipsWhatFallsOutside) {
    auto rt = engine::RenderTexture::Create(4, 4, 0);
    // Red and green hold the pixel's own coordinates, so a copied pixel tells where it came from.
    // Alpha 77 would give away a copy that kept the target's alpha.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) rt->SetPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9, 77});
    auto shot = Texture2D::Create(3, 3, TextureFormat::RGB24, false);
    EXPECT_FALSE(shot->ReadPixels({0, 0, 3, 3}, 0, 0)) << "no active target";

    engine::RenderTexture::SetActive(rt.get());
    // Destination (x, y) takes source (x + 2, y + 1): (0, 0) reads (2, 1) and (1, 2) reads (3, 3).
    // The call still succeeds although destination column 2 has no source.
    ASSERT_TRUE(shot->ReadPixels({2, 1, 3, 3}, 0, 0));  // columns 2..4 of which 4 is outside the target
    EXPECT_EQ(shot->GetPixel(0, 0), (Color32{2, 1, 9, 255})) << "RGB textures take full alpha";
    EXPECT_EQ(shot->GetPixel(1, 2), (Color32{3, 3, 9, 255}));
    // Alpha 0 is the telling part: a pixel that had been copied into this RGB texture would have
    // alpha 255.
    EXPECT_EQ(shot->GetPixel(2, 0), (Color32{0, 0, 0, 0})) << "nothing read from outside the target";

    engine::RenderTexture::SetActive(nullptr);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

TEST_F(Textures, ATextureNoLongerReadableRefusesEncodingAndReadingBack) {
    auto t = Sample();
    t->SetName("Atlas");
    t->Apply(false, true);
    EXPECT_FALSE(t->isReadable());
    auto png = t->EncodeToPNG();
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error(), "Texture 'Atlas' is not readable");
    // The target is active and the rectangle fits it, so the refusal below can't be blamed on
    // either; it comes from the texture itself.
    auto rt = engine::RenderTexture::Create(2, 2, 0);
    engine::RenderTexture::SetActive(rt.get());
    EXPECT_FALSE(t->ReadPixels({0, 0, 2, 2}, 0, 0));
}

TEST_F(Textures, TheActiveTargetBelongsToItsEngineAndGoesWithTheTarget) {
    auto rt = engine::RenderTexture::Create(2, 2, 0);
    engine::RenderTexture::SetActive(rt.get());
    // SetActive was given a raw pointer, so the target's destruction has to clear it, or active()
    // would return a dangling pointer.
    rt.reset();
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
    auto again = engine::RenderTexture::Create(2, 2, 0);
    engine::RenderTexture::SetActive(again.get());
    // `again` is still alive here, so the null below comes from the change of engine and not from
    // a destroyed target.
    StartEngine();
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

}  // namespace
