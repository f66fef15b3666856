#pragma once
// ColorEraser: a scratch-off picture. The image's material hides the picture under a
// cover where the mask's alpha is 1 and shows it where the alpha is 0; the player
// wipes the cover off with a finger or the mouse.
//
// When first enabled the behaviour makes the mask: a texture of the size of the image's
// texture with every alpha 1, handed to the image's material as "_RendTex". Each frame
// it follows the left mouse button or the first touch: a press notes the point, a held
// pointer stamps square brush marks (`brushScale` mask pixels a side) along its path,
// smoothed by a quadratic curve through the previous points, and a release ends the
// stroke. A stamp clears the alpha of the mask pixels under it (colour kept) and counts
// the pixels it cleared; once the cleared share reaches `finishPercent` the whole cover
// goes and `finishEvent` is called, once.
//
// The image's material receives the mask; an image without a material of its own gets
// a copy of the default one first, so the shared default UI material is never changed.
// An image without a texture (or a texture of no pixels) gives no mask: strokes then
// do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIBehaviour.h"

class ColorEraser : public engine::UIBehaviour {
    STOREY_COMPONENT(ColorEraser)

  public:
    static constexpr const char* TAG_CANVAS_UI = "TAG_CANVAS_UI";
    static constexpr const char* kMaskProperty = "_RendTex";

    engine::Handle<engine::Image> image;
    int32_t brushScale = 40;
    float finishPercent = 0.8f;
    bool interactable = true;
    std::shared_ptr<engine::Texture2D> texRender;
    engine::Handle<engine::RectTransform> mRectTransform;
    engine::Handle<engine::Canvas> canvas;
    bool isMove = false;  // kept for the scene data; not used
    engine::Vector2 lastPos;
    engine::Vector2 penultPos;
    bool twoPoints = false;
    bool isFinish = false;
    // Pixel counts: the mask's, and how many of them have been erased.
    int64_t textureLength = 0;
    int64_t eraseLength = 0;
    std::function<void()> finishEvent;

    void SetInteractable(bool value) { interactable = value; }
    bool GetInteractable() const { return interactable; }
    void SetFinishEvent(std::function<void()> cb) { finishEvent = std::move(cb); }
    const std::shared_ptr<engine::Texture2D>& GetEraseTexture() const { return texRender; }
    // Starts over with `tex` as the mask: its transparent pixels count as erased, and
    // the share is checked at once. The share stays relative to the first mask's size
    // (or this one's, when there was none).
    void SetEraseTexture(std::shared_ptr<engine::Texture2D> tex);
    // segments + 1 points from `mid` to `end` on the quadratic curve bent toward `start`.
    static std::vector<engine::Vector2> Beizier(engine::Vector2 start, engine::Vector2 mid, engine::Vector2 end,
                                                int32_t segments);

    // The pointer at screen point `p` moved (a held press): stamps along the stroke.
    void OnMouseMove(engine::Vector2 p);
    // One brush mark centred on screen point `s`.
    void Stamp(engine::Vector2 s);
    // Clears the alpha of the mask pixels in `r` (mask pixels; cut at the mask's edges),
    // counts them, uploads the mask and checks the share.
    void Draw(const engine::Rect& r);
    // Every alpha 1 again (the count of the mask's pixels is taken).
    void Reset();
    // Every alpha 0 (the erased count is left as it is).
    void Clear();
    // Finishes when the erased share has reached finishPercent.
    void RefreshErasePercent();

    // Fields: "image", "brushScale", "finishPercent", "interactable".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    // The image's own material (made from the default one when it has none), or null.
    engine::Material* MaskMaterial();
    void HandMaskToMaterial();
    void Recalc();
    engine::Camera* EventCamera() const;

    bool maskMade_ = false;
};
