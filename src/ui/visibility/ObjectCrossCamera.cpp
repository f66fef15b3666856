#include "ui/visibility/ObjectCrossCamera.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Transform.h"
#include "lua/LuaManager.h"
#include "scripting/LuaBridge.h"

namespace Game {

void ObjectCrossCamera::Report(bool visible, bool focus) const {
    if (!m_onBecameFunc) return;
    // A native callback that throws must not stop the frame (script callbacks are
    // called protected by the bridge).
    try {
        m_onBecameFunc(visible, focus);
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Error, "ObjectCrossCamera on '{0}': {1}", name(), e.what());
    }
}

void ObjectCrossCamera::OnBecameInvisible() {
    visable_ = false;
    Report(false, false);
    CountReport(false);
}

void ObjectCrossCamera::OnBecameVisible() {
    visable_ = !isIgnore;
    Report(!isIgnore, false);
    CountReport(!isIgnore);
}

// Counts what the script was told: each change of the visibility reported to a callback
// (a relay nobody listens to, such as a fresh copy, reports no line). A first report of
// "not visible" is where the count starts, not a leaving.
void ObjectCrossCamera::CountReport(bool visible) {
    if (!m_onBecameFunc || (told_ && *told_ == visible)) return;
    const bool first = !told_;
    told_ = visible;
    if (first && !visible) return;
    int& count = visible ? entered_ : left_;
    ++count;
    auto times = [](int n) { return std::to_string(n) + (n == 1 ? " time" : " times"); };
    engine::RunReport::Summary("visibility", "object '" + name() + "' came into view " + times(entered_) +
                                                 ", went out of view " + times(left_));
}

void ObjectCrossCamera::SetOnBecameFunc(BecameFunc func, bool shandowOff) {
    m_onBecameFunc = std::move(func);
    if (mr_.get()) {
        OnBecameVisible();
        return;
    }
    if (auto* found = GetComponent<engine::MeshRenderer>()) {
        mr_ = found;
        if (shandowOff) found->shadowCastingMode = engine::ShadowCastingMode::Off;
        OnBecameVisible();
        return;
    }
    // A renderer of its own, so that the engine's reports arrive; the first one reports.
    auto* added = gameObject()->AddComponent<engine::MeshRenderer>();
    added->SetEnabled(static_cast<bool>(m_onBecameFunc) && !isIgnore);
    if (shandowOff) added->shadowCastingMode = engine::ShadowCastingMode::Off;
    mr_ = added;
}

void ObjectCrossCamera::Refresh(bool isFocuse) {
    Report(visable_, isFocuse);
}

Framework::Lua::LuaTable ObjectCrossCamera::Clone(int offset) {
    if (luaTable_.valid()) return luaTable_;
    LuaManager* host = LuaManager::InstanceIfExists();
    Framework::Lua::LuaEnv* env = host ? host->LuaEnv() : nullptr;
    lua_State* L = env ? env->state() : nullptr;
    if (!L) {
        engine::Log::Format(engine::LogLevel::Error, "ObjectCrossCamera.Clone on '{0}': no Lua environment", name());
        return {};
    }
    lua_newtable(L);
    luaTable_ = Framework::Lua::LuaTable(L, -1);
    lua_pop(L, 1);
    if (offset == 0) {
        (void)luaTable_.RawSet(int64_t{1}, this);
        return luaTable_;
    }
    const engine::Vector3 origin = transform()->position();
    const float d = static_cast<float>(offset);
    for (int i = 0; i < 4; ++i) {
        const float dx = i % 2 == 0 ? -d : d;
        const float dz = i < 2 ? -d : d;
        engine::GameObject* copy = engine::Instantiate(*gameObject(), transform()->parent(), true);
        copy->transform()->SetPosition({origin.x + dx, origin.y, origin.z + dz});
        auto* relay = copy->GetComponent<ObjectCrossCamera>();
        if (relay) relay->isIgnore = isIgnore;
        (void)luaTable_.RawSet(static_cast<int64_t>(i + 1), relay);
    }
    return luaTable_;
}

void ObjectCrossCamera::OnDestroy() {
    m_onBecameFunc = nullptr;
    luaTable_.reset();
}

void ObjectCrossCamera::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("isIgnore", &ObjectCrossCamera::isIgnore);
}

}  // namespace Game
