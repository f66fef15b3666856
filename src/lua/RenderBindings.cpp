/*
 * Registers the engine's cameras, textures, materials, meshes, renderers, quality levels and
 * layers as classes and enums for Lua. BindRender runs five binders on one environment, and they
 * share no state beyond it. Many entries hand a C++ member straight to the bridge; lambdas step in
 * where an omitted argument needs a default, an overload must be picked, handles become pointers
 * or a failed result has to be thrown. Base classes carry shared members down: textures, sprites,
 * materials and meshes build on Asset, and the mesh, particle and skinned renderers on Renderer.
 */
#include "lua/RenderBindings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "lua/AssetStack.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

using engine::Color;
using engine::Color32;
using engine::Material;
using engine::Texture2D;

// Pixel access from scripts needs a readable texture (as the engine's does).
Texture2D& Readable(Texture2D& t) {
    // Ends the script's call with the texture's name in the message before any pixel is touched;
    // otherwise the same reference is passed on, so the pixel call can be chained to it.
    if (!t.isReadable()) throw std::runtime_error("Texture '" + t.name() + "' is not readable");
    return t;
}

// Cameras and their render data. A script reaches the data through GetRenderData: renderType has
// only a getter on Camera, while CameraRenderData binds the field itself.
void BindCameras(LuaEnv& env) {
    using engine::Camera;
    using engine::CameraRenderData;
    env.Enum<engine::CameraRenderType>("Engine.CameraRenderType", {{"Base", engine::CameraRenderType::Base},
                                                                  {"Overlay", engine::CameraRenderType::Overlay}});
    env.Enum<engine::CameraClearFlags>("Engine.CameraClearFlags",
                                       {{"Skybox", engine::CameraClearFlags::Skybox},
                                        {"SolidColor", engine::CameraClearFlags::SolidColor},
                                        {"Depth", engine::CameraClearFlags::Depth},
                                        {"Nothing", engine::CameraClearFlags::Nothing}});
    env.Class<Camera>("Engine.Camera")
        .Base<engine::Behaviour>()
        .StaticProperty("main", &Camera::main)
        .StaticProperty("allCameras", &Camera::allCameras)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("rect", &Camera::rect)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags)
        .Property("targetTexture", [](const Camera& c) { return c.targetTexture; },
                  [](Camera& c, std::shared_ptr<engine::RenderTexture> t) { c.targetTexture = std::move(t); })
        .Property("pixelRect", &Camera::pixelRect)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("aspect", &Camera::aspect)
        .Property("renderType", &Camera::renderType)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
        .Method("GetRenderData", &Camera::GetRenderData)
        .Method("Render", &Camera::Render);
    env.Class<CameraRenderData>("Engine.CameraRenderData")
        .Base<engine::Component>()
        .Field("renderType", &CameraRenderData::renderType)
        .Property("cameraStack",
                  [](CameraRenderData& d) {
                      d.stackSize();  // drops cameras that are gone
                      // Runs after the pruning above, so cameras that are gone are not in the
                      // list. The vector is built anew for each read: a script that edits it does
                      // not change the camera's stack and has to use AddToStack or
                      // RemoveFromStack.
                      std::vector<Camera*> out;
                      for (const auto& h : d.cameraStack) out.push_back(h.get());
                      return out;
                  })
        .Method("AddToStack", [](CameraRenderData& d, Camera* c, std::optional<int> index) {
            // An omitted index is passed as -1; a given one, 0 included, goes through unchanged.
            return d.AddToStack(c, index.value_or(-1));
        })
        .Method("RemoveFromStack", &CameraRenderData::RemoveFromStack)
        .Property("stackSize", [](CameraRenderData& d) { return d.stackSize(); });
}

void BindTextures(LuaEnv& env) {
    using engine::RenderTexture;
    using engine::TextureFormat;
    env.Enum<TextureFormat>("Engine.TextureFormat", {{"Alpha8", TextureFormat::Alpha8},
                                                     {"RGB24", TextureFormat::RGB24},
                                                     {"RGBA32", TextureFormat::RGBA32},
                                                     {"ARGB32", TextureFormat::ARGB32}});
    env.Class<engine::Asset>("Engine.Asset")
        .Base<engine::Object>()
        .Property("name", [](const engine::Asset& a) { return a.name(); },
                  [](engine::Asset& a, std::string name) { a.SetName(name); });
    // Pixels cross to scripts as Color while the texture works in Color32, converted in both
    // directions. GetPixel and SetPixel go through Readable, so an unreadable texture raises an
    // error.
    env.Class<Texture2D>("Engine.Texture2D")
        .Base<engine::Asset>()
        .Static("New",
                [](int w, int h, std::optional<TextureFormat> format, std::optional<bool> mipChain) {
                    // New(64, 32) becomes Create(64, 32, RGBA32, true); an explicit false for
                    // mipChain is kept, since value_or fills in only a missing argument.
                    return Texture2D::Create(w, h, format.value_or(TextureFormat::RGBA32), mipChain.value_or(true));
                })
        .StaticProperty("whiteTexture", [] { return Texture2D::whiteTexture(); })
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Property("format", &Texture2D::format)
        .Property("mipmapCount", &Texture2D::mipmapCount)
        .Property("isReadable", &Texture2D::isReadable)
        .Method("GetPixel", [](Texture2D& t, int x, int y) { return Readable(t).GetPixel(x, y).ToColor(); })
        .Method("SetPixel",
                [](Texture2D& t, int x, int y, Color c) { Readable(t).SetPixel(x, y, Color32::FromColor(c)); })
        .Method("Apply", [](Texture2D& t, std::optional<bool> mips, std::optional<bool> noLongerReadable) {
            // A bare Apply() passes mips true and noLongerReadable false, so giving up readability
            // has to be asked for.
            t.Apply(mips.value_or(true), noLongerReadable.value_or(false));
        })
        .Method("Reinitialize", &Texture2D::Reinitialize)
        .Method("LoadImage", [](Texture2D& t, std::string_view bytes, std::optional<bool> markNonReadable) {
            // The image arrives as a byte string, and the string_view carries its length, so zero
            // bytes inside do not cut it short.
            return t.LoadImage(bytes, markNonReadable.value_or(false));
        })
        .Method("EncodeToPNG",
                [](const Texture2D& t) {
                    auto png = t.EncodeToPNG();
                    // Scripts do not see the Result type: a failure is thrown with the engine's
                    // message, as in ReadPixels below, and success gives the bare PNG bytes.
                    if (!png) throw std::runtime_error(png.error());
                    return std::move(png).value();
                })
        .Method("ReadPixels", [](Texture2D& t, engine::Rect source, int x, int y) {
            auto read = t.ReadPixels(source, x, y);
            if (!read) throw std::runtime_error(read.error());
        });
    // An omitted depth is 24, so New(256, 256) equals Create(256, 256, 24).
    // RenderTexture::active() is turned into a shared pointer by SharedFrom for the script; on
    // assignment the plain pointer is passed back, null when the shared one is empty.
    env.Class<RenderTexture>("Engine.RenderTexture")
        .Base<engine::Asset>()
        .Static("New", [](int w, int h, std::optional<int> depth) { return RenderTexture::Create(w, h, depth.value_or(24)); })
        .StaticProperty("active", [] { return engine::SharedFrom(RenderTexture::active()); },
                        [](std::shared_ptr<RenderTexture> t) { RenderTexture::SetActive(t.get()); })
        .Property("width", &RenderTexture::width)
        .Property("height", &RenderTexture::height)
        .Property("depth", &RenderTexture::depth)
        .Method("GetPixel", [](const RenderTexture& t, int x, int y) { return t.GetPixel(x, y).ToColor(); });
    env.Class<engine::Sprite>("Engine.Sprite")
        .Base<engine::Asset>()
        .Static("Create",
                [](std::shared_ptr<Texture2D> tex, engine::Rect rect, std::optional<engine::Vector2> pivot,
                   std::optional<float> pixelsPerUnit) {
                    // Without a pivot the middle of the rect (0.5, 0.5) is used, and without a
                    // scale 100 pixels per unit: a rect 200 wide then spans 2 units.
                    return engine::Sprite::Create(std::move(tex), rect, pivot.value_or(engine::Vector2{0.5f, 0.5f}),
                                                  pixelsPerUnit.value_or(100.0f));
                })
        .Property("texture", [](const engine::Sprite& s) { return s.texture(); })
        .Property("rect", &engine::Sprite::rect)
        .Property("pivot", &engine::Sprite::pivot)
        .Property("pixelsPerUnit", &engine::Sprite::pixelsPerUnit);
}

void BindMaterials(LuaEnv& env) {
    using engine::MaterialPropertyBlock;
    // New comes in two forms: a shader name creates a material, an existing material is copied.
    // SetColor also has two C++ forms, with and without a property name, so its address would be
    // ambiguous and lambdas choose one.
    env.Class<Material>("Engine.Material")
        .Base<engine::Asset>()
        .Static("New", [](std::string_view shaderName) { return Material::Create(shaderName); })
        .Static("New", [](const Material& other) { return Material::Copy(other); })
        .Property("shaderName", &Material::shaderName)
        .Property("color", [](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.SetColor(c); })
        .Property("shaderKeywords", &Material::shaderKeywords)
        .Method("HasProperty", &Material::HasProperty)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetInt", &Material::SetInt)
        .Method("GetInt", &Material::GetInt)
        .Method("SetColor", [](Material& m, std::string_view name, Color c) { m.SetColor(name, c); })
        .Method("GetColor", [](const Material& m, std::string_view name) { return m.GetColor(name); })
        .Method("SetTexture", &Material::SetTexture)
        .Method("GetTexture", &Material::GetTexture)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
    // A script makes a block itself, fills it and hands it to a renderer through SetPropertyBlock;
    // Clear lets it use one block again.
    env.Class<MaterialPropertyBlock>("Engine.MaterialPropertyBlock")
        .Constructor<>()
        .Property("isEmpty", &MaterialPropertyBlock::isEmpty)
        .Method("Clear", &MaterialPropertyBlock::Clear)
        .Method("SetFloat", &MaterialPropertyBlock::SetFloat)
        .Method("SetColor", &MaterialPropertyBlock::SetColor)
        .Method("SetTexture", &MaterialPropertyBlock::SetTexture)
        .Method("GetFloat", &MaterialPropertyBlock::GetFloat)
        .Method("GetColor", &MaterialPropertyBlock::GetColor)
        .Method("GetTexture", &MaterialPropertyBlock::GetTexture)
        .Method("HasFloat", &MaterialPropertyBlock::HasFloat)
        .Method("HasColor", &MaterialPropertyBlock::HasColor)
        .Method("HasTexture", &MaterialPropertyBlock::HasTexture);
}

void BindRenderers(LuaEnv& env) {
    using engine::Mesh;
    using engine::PrimitiveType;
    using engine::Renderer;
    env.Enum<PrimitiveType>("Engine.PrimitiveType",
                            {{"Sphere", PrimitiveType::Sphere}, {"Capsule", PrimitiveType::Capsule},
                             {"Cylinder", PrimitiveType::Cylinder}, {"Cube", PrimitiveType::Cube},
                             {"Plane", PrimitiveType::Plane}, {"Quad", PrimitiveType::Quad}});
    env.Enum<engine::ShadowCastingMode>("Engine.ShadowCastingMode",
                                        {{"Off", engine::ShadowCastingMode::Off},
                                         {"On", engine::ShadowCastingMode::On},
                                         {"TwoSided", engine::ShadowCastingMode::TwoSided},
                                         {"ShadowsOnly", engine::ShadowCastingMode::ShadowsOnly}});
    // The vertices getter returns a copy, so changing one element of the list does not reach the
    // mesh; a script assigns the whole list back. The submesh number is 0 when omitted, for
    // GetTriangles and SetTriangles alike.
    env.Class<Mesh>("Engine.Mesh")
        .Base<engine::Asset>()
        .Static("New", [](std::optional<std::string> name) { return Mesh::Create(name.value_or("")); })
        .Static("Primitive", [](PrimitiveType type) { return Mesh::Primitive(type); })
        .Property("vertexCount", &Mesh::vertexCount)
        .Property("subMeshCount", &Mesh::subMeshCount)
        .Property("vertices", [](const Mesh& m) { return m.vertices; },
                  [](Mesh& m, std::vector<engine::Vector3> v) {
                      m.vertices = std::move(v);
                      // vertices is a plain member and assigning it leaves the bounds as they
                      // were, so they are worked out again here; stale bounds would describe the
                      // old shape.
                      m.RecalculateBounds();
                  })
        .Property("triangles", &Mesh::triangles)
        .Method("GetTriangles", [](const Mesh& m, std::optional<int> sub) { return m.GetTriangles(sub.value_or(0)); })
        .Method("SetTriangles", [](Mesh& m, std::vector<int> tris, std::optional<int> sub) {
            return m.SetTriangles(std::move(tris), sub.value_or(0));
        });
    // CreatePrimitive is a free function in C++ and is offered to scripts as a static of
    // GameObject.
    env.Class<engine::GameObject>("Engine.GameObject").Static("CreatePrimitive", &engine::CreatePrimitive);

    // sharedMaterials is read from a const renderer. material and materials are read through a
    // mutable one, so such a read may itself change the renderer; prefer the shared pair for a
    // plain look.
    env.Class<Renderer>("Engine.Renderer")
        .Base<engine::Behaviour>()
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("sharedMaterials", [](const Renderer& r) { return r.sharedMaterials(); },
                  &Renderer::SetSharedMaterials)
        .Property("material", [](Renderer& r) { return r.material(); }, &Renderer::SetMaterial)
        .Property("materials", [](Renderer& r) { return r.materials(); }, &Renderer::SetMaterials)
        .Property("materialCount", &Renderer::materialCount)
        .Property("isVisible", &Renderer::isVisible)
        .Field("renderingLayerMask", &Renderer::renderingLayerMask)
        .Field("shadowCastingMode", &Renderer::shadowCastingMode)
        .Field("receiveShadows", &Renderer::receiveShadows)
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Method("SetPropertyBlock",
                [](Renderer& r, const engine::MaterialPropertyBlock* block) {
                    // A null block takes the renderer's block away, so one method both sets and
                    // clears. GetPropertyBlock works the other way round and writes into a block
                    // that the script supplies.
                    if (block)
                        r.SetPropertyBlock(*block);
                    else
                        r.ClearPropertyBlock();
                })
        .Method("GetPropertyBlock", [](const Renderer& r, engine::MaterialPropertyBlock& out) { r.GetPropertyBlock(out); })
        .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
    // This class and the next have no members of their own: registering them gives scripts the
    // class name together with Renderer's members.
    env.Class<engine::MeshRenderer>("Engine.MeshRenderer").Base<Renderer>();
    env.Class<engine::ParticleSystemRenderer>("Engine.ParticleSystemRenderer").Base<Renderer>();
    env.Class<engine::SkinnedMeshRenderer>("Engine.SkinnedMeshRenderer")
        .Base<Renderer>()
        .Field("sharedMesh", &engine::SkinnedMeshRenderer::sharedMesh)
        .Property("bones",
                  [](const engine::SkinnedMeshRenderer& r) {
                      // One entry for each handle, in order, so positions match r.bones; the list
                      // is a copy and has to be assigned back to take effect.
                      std::vector<engine::Transform*> out;
                      for (const auto& h : r.bones) out.push_back(h.get());
                      return out;
                  },
                  [](engine::SkinnedMeshRenderer& r, std::vector<engine::Transform*> bones) {
                      r.bones.assign(bones.begin(), bones.end());
                  })
        .Property("rootBone", [](const engine::SkinnedMeshRenderer& r) { return r.rootBone.get(); },
                  [](engine::SkinnedMeshRenderer& r, engine::Transform* t) { r.rootBone = t; });
    // Assigning mesh or sharedMesh writes the same member. Reading differs: mesh goes through
    // mesh() on a mutable filter, while sharedMesh gives the member as it is.
    env.Class<engine::MeshFilter>("Engine.MeshFilter")
        .Base<engine::Component>()
        .Field("sharedMesh", &engine::MeshFilter::sharedMesh)
        .Property("mesh", [](engine::MeshFilter& f) { return f.mesh(); },
                  [](engine::MeshFilter& f, std::shared_ptr<Mesh> m) { f.sharedMesh = std::move(m); });
}

void BindSettings(LuaEnv& env) {
    using engine::QualitySettings;
    env.Class<QualitySettings>("Engine.QualitySettings")
        .StaticProperty("names", &QualitySettings::names)
        .Static("GetQualityLevel", &QualitySettings::GetQualityLevel)
        .Static("SetQualityLevel", [](int level, std::optional<bool> applyExpensiveChanges) {
            // SetQualityLevel(2) passes true for applyExpensiveChanges; a script that wants to
            // avoid the costly part gives false.
            QualitySettings::SetQualityLevel(level, applyExpensiveChanges.value_or(true));
        });
    using engine::LayerMask;
    env.Class<LayerMask>("Engine.LayerMask")
        .Static("NameToLayer", &LayerMask::NameToLayer)
        .Static("LayerToName", &LayerMask::LayerToName)
        .Static("SetLayerName", &LayerMask::SetLayerName)
        .Static("GetMask", [](std::vector<std::string> names) {
            int32_t mask = 0;
            // A name without a layer gives a negative number and is left out. Names on layers 0
            // and 5 give 1 | 32 = 33; an empty list gives 0, and a repeated name changes nothing.
            for (const std::string& n : names)
                if (const int layer = LayerMask::NameToLayer(n); layer >= 0) mask |= static_cast<int32_t>(1u << layer);
            // Layer 31 sets the sign bit, so the mask can be negative: that layer alone gives
            // -2147483648. The shift is done unsigned for that reason.
            return mask;
        });
}

}  // namespace

void BindRender(LuaEnv& env) {
    BindCameras(env);
    // Registers Asset, which the next two binders name as the base of Material and Mesh, so it
    // runs ahead of them.
    BindTextures(env);
    BindMaterials(env);
    BindRenderers(env);
    BindSettings(env);
}

}  // namespace Framework::Lua
