/*
 * Finds or builds a view's scene object on demand and keeps the view alive while scripts hold it.
 * UIObj tries the cached handle, then a canvas child with the view's name, and only then
 * instantiates the template. Show, Hide and IsActive go through it, so each of them may create the
 * object; Close only looks for an existing one.
 */
#include "ui/BaseView.h"

#include "ui/GameCanvas.h"
#include "common/SceneTree.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace Game {

namespace {

// An object already marked for destruction counts as gone, so a view closed and shown again does
// not pick up its dying object.
bool Usable(const engine::GameObject* go) {
    return go && !go->IsDestroyPending();
}

}  // namespace

engine::GameObject* BaseView::CachedUIObj() const {
    engine::GameObject* go = m_UIObj.get();
    return Usable(go) ? go : nullptr;
}

engine::GameObject* BaseView::FindExisting() const {
    const std::optional<std::string> name = Name();
    if (!name) return nullptr;
    engine::GameObject* canvas = GameCanvas::UICanvas();
    if (!canvas) return nullptr;
    engine::GameObject* go = Common::Utils::FindTheChildByGo(canvas, *name, true);
    return Usable(go) ? go : nullptr;
}

engine::GameObject* BaseView::UIObj() {
    if (engine::GameObject* cached = CachedUIObj()) return cached;
    m_UIObj.reset();
    const std::optional<std::string> name = Name();
    if (!name) return nullptr;
    engine::GameObject* canvas = GameCanvas::UICanvas();
    if (!canvas) return nullptr;
    engine::GameObject* go = FindExisting();
    if (!go) {
        const std::optional<std::string> path = Path();
        engine::Prefab* prefab = path ? engine::Resources::Load(*path) : nullptr;
        if (!prefab) {
            engine::Log::Error("BaseView: no template for view " + *name + " at " + path.value_or("(none)"));
            return nullptr;
        }
        go = engine::Instantiate(*prefab);
        if (!go) return nullptr;
        go->SetName(*name);
        engine::Transform* notchFit = Common::Utils::FindTheChild(canvas, GameCanvas::kNotchFitName, true);
        if (!notchFit)
            engine::Log::Warning("BaseView: the UI canvas has no NotchFit; view " + *name +
                                 " sits on the canvas");
        Common::Utils::AddChildToParent(notchFit ? notchFit : canvas->transform(), go->transform(), false);
    }
    m_UIObj = engine::Handle<engine::GameObject>(go);
    return go;
}

void BaseView::Show() {
    if (engine::GameObject* go = UIObj()) go->SetActive(true);
}

void BaseView::Hide() {
    if (engine::GameObject* go = UIObj()) go->SetActive(false);
}

void BaseView::Close() {
    // Looks past an empty cache, so an object that this view never fetched is closed too.
    engine::GameObject* go = CachedUIObj();
    if (!go) go = FindExisting();
    m_UIObj.reset();
    if (go) engine::Destroy(go);
}

bool BaseView::IsActive() {
    engine::GameObject* go = UIObj();
    return go && go->activeSelf();
}

void BaseView::RetainForLua() {
    // Only the first holder sets the self reference; later ones just raise the count.
    // shared_from_this requires that a shared_ptr already owns the view.
    if (luaHolders_++ == 0) luaSelf_ = shared_from_this();
}

void BaseView::ReleaseFromLua(BaseView* view) {
    if (!view || view->luaHolders_ <= 0) return;
    if (--view->luaHolders_ > 0) return;
    // The last script holder is gone: drop the self reference outside of the object,
    // which may delete the view.
    std::shared_ptr<BaseView> last = std::move(view->luaSelf_);
}

}  // namespace Game
