#pragma once
// ObjectCrossCamera: tells a script whether a scene object is seen by a camera.
//
// The engine reports when the object's renderer becomes visible to some camera or
// invisible to all of them (engine/render/Visibility.h); each report calls the script's
// callback with (visible, focus). SetOnBecameFunc adds a mesh renderer when the object
// has none, so that the reports arrive. In "ignore" mode (isIgnore, set by the scene
// helper's IgnoreRenderer) a visible object is reported as not visible. Clone(offset)
// makes four copies of the object in a 2 x 2 arrangement around it, for the scripts.
//
//   relay->SetOnBecameFunc([](bool visible, bool focus) { ... }, /*shandowOff*/ true);
//   relay->Refresh(true);                        // the last visibility again, focused
//
// The callback and the table of Clone belong to this object: copies get neither, and
// both are let go when the object is destroyed.
#include <functional>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/render/Visibility.h"
#include "scripting/LuaRef.h"

namespace Game {

class ObjectCrossCamera : public engine::Behaviour, public engine::VisibilityListener {
    STOREY_COMPONENT(ObjectCrossCamera)

  public:
    using BecameFunc = std::function<void(bool visible, bool focus)>;

    // Report a visible object as not visible; a mesh renderer added by SetOnBecameFunc
    // starts disabled.
    bool isIgnore = false;

    // Sets the callback (empty: none) and prepares the renderer: a renderer found on
    // the object reports at once, one added here at the first engine report.
    void SetOnBecameFunc(BecameFunc func, bool shandowOff);
    // Takes effect at the next report.
    void HostIgnoreRenderer(bool ignore) { isIgnore = ignore; }
    // Reports the last visibility again with the given focus.
    void Refresh(bool isFocuse);
    // A table of relays: this one alone for an offset of 0, else the relays of four
    // copies at (-offset, -offset), (+offset, -offset), (-offset, +offset), (+offset,
    // +offset) in x and z from this object. The same table on later calls. Null (nil
    // for scripts) without a Lua environment.
    Framework::Lua::LuaTable Clone(int offset);

    bool visable() const { return visable_; }
    engine::MeshRenderer* meshRenderer() const { return mr_.get(); }

    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    // Fields: "isIgnore".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnDestroy() override;

  private:
    void Report(bool visible, bool focus) const;
    void CountReport(bool visible);

    BecameFunc m_onBecameFunc;
    engine::Handle<engine::MeshRenderer> mr_;
    bool visable_ = false;
    // Changes of the visibility the callback was told, for the run's summary line.
    std::optional<bool> told_;
    int entered_ = 0;
    int left_ = 0;
    Framework::Lua::LuaTable luaTable_;
};

}  // namespace Game
