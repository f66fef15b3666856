/*
 * Exposes the scratch-off eraser to Lua and to object trees. BindColorEraser describes the class
 * to one Lua environment, while RegisterColorEraserTypes needs no environment. Scripts may write
 * the settings, but the finish flag and the pixel counts are read-only to them, since erasing
 * keeps those up to date.
 */
#include "scene/eraser/EraserLua.h"

#include <stdexcept>

#include "engine/core/ComponentTypes.h"
#include "lua/AssetStack.h"
#include "scene/eraser/ColorEraser.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

void BindColorEraser(Framework::Lua::LuaEnv& env) {
    using CE = ColorEraser;
    // Beizier is bound both as a static and as a method that ignores its instance, so either call
    // form gives the same points.
    env.Class<CE>("ColorEraser")
        .Base<engine::Behaviour>()
        .Constant("TAG_CANVAS_UI", std::string(CE::TAG_CANVAS_UI))
        .Field("image", &CE::image)
        .Field("brushScale", &CE::brushScale)
        .Field("finishPercent", &CE::finishPercent)
        .Field("interactable", &CE::interactable)
        .ReadOnlyField("isFinish", &CE::isFinish)
        .ReadOnlyField("textureLength", &CE::textureLength)
        .ReadOnlyField("eraseLength", &CE::eraseLength)
        .Method("SetInteractable", &CE::SetInteractable)
        .Method("GetInteractable", &CE::GetInteractable)
        .Method("SetFinishEvent", &CE::SetFinishEvent)
        .Method("GetEraseTexture", [](const CE& e) { return e.GetEraseTexture(); })
        .Method("SetEraseTexture",
                [](CE& e, std::shared_ptr<engine::Texture2D> tex) {
                    // Scripts reach pixels only of readable textures, as elsewhere.
                    if (tex && !tex->isReadable())
                        throw std::runtime_error("Texture '" + tex->name() + "' is not readable");
                    // A null texture passes the check above and is handed on; an unreadable one
                    // throws before the eraser has changed.
                    e.SetEraseTexture(std::move(tex));
                })
        .Static("Beizier", &CE::Beizier)
        .Method("Beizier", [](const CE&, engine::Vector2 start, engine::Vector2 mid, engine::Vector2 end,
                              int32_t segments) { return CE::Beizier(start, mid, end, segments); });
}

void RegisterColorEraserTypes() {
    engine::ComponentTypes::Register<ColorEraser>();
}

}  // namespace Common::Utils
