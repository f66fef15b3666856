#pragma once
// Game::BaseView: the base of the framework's own views (the launcher's splash and its
// prompt). A view is a plain object that finds or builds its scene object on demand:
//
//   auto view = Game::BaseView::CreateView<Game::UpdateView>();   // constructed, Init() run
//   view->Show();                                               // UIObj found or built now
//
// UIObj: the cached object while it lives; otherwise the descendant of the UI canvas
// (GameCanvas::UICanvas) named Name(); otherwise a copy of the built-in template at
// Path(), named Name() and put under the canvas's "NotchFit" (local placement reset).
// Close() destroys the object and forgets it; the next UIObj access finds or builds a
// fresh one. An object that is being destroyed (closed, or destroyed by anyone else) is
// never handed out again, not even within the frame it goes.
//
// Views are shared (std::shared_ptr): the launcher keeps its splash, a prompt is kept by
// the handlers of its own buttons until it is closed, and a script keeps the views it
// holds. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "scripting/Stack.h"

namespace Game {

class BaseView : public std::enable_shared_from_this<BaseView> {
  public:
    BaseView() = default;
    virtual ~BaseView() = default;
    BaseView(const BaseView&) = delete;
    BaseView& operator=(const BaseView&) = delete;

    // A T made with its parameterless constructor, with its Init() run.
    template <typename T>
    requires std::is_base_of_v<BaseView, T>
    static std::shared_ptr<T> CreateView() {
        auto view = std::make_shared<T>();
        view->Init();
        return view;
    }

    // Content path of the view's built-in template, and the name of its scene object.
    // The base has neither (a view without them has no object).
    virtual std::optional<std::string> Path() const { return std::nullopt; }
    virtual std::optional<std::string> Name() const { return std::nullopt; }

    // The view's scene object (see above); null when it can be neither found nor built.
    virtual engine::GameObject* UIObj();
    virtual void Init() {}
    virtual void Show();
    virtual void Hide();
    virtual void Close();
    // Whether the view's object is active itself.
    virtual bool IsActive();

    // The cached object without finding or building one (null when none).
    engine::GameObject* CachedUIObj() const;

    // For the Lua bridge: a script value holding the view keeps it alive.
    void RetainForLua();
    static void ReleaseFromLua(BaseView* view);

  protected:
    engine::Handle<engine::GameObject> m_UIObj;

  private:
    // The live descendant of the canvas named Name(), without building one.
    engine::GameObject* FindExisting() const;

    int luaHolders_ = 0;
    std::shared_ptr<BaseView> luaSelf_;
};

// A view with a name and template path given at construction, for scripts that drive a
// built-in template of their own (Game.BaseView.New(name, path)).
class NamedView final : public BaseView {
  public:
    NamedView(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    std::optional<std::string> Path() const override { return path_; }
    std::optional<std::string> Name() const override { return name_; }

  private:
    std::string name_;
    std::string path_;
};

}  // namespace Game

namespace Framework::Lua {

// Views travel to Lua as shared objects: every script value holding one keeps it alive,
// the last one collected lets it go. Scripts see the class of the static type pushed.
template <typename T>
requires std::is_base_of_v<Game::BaseView, T>
struct Stack<std::shared_ptr<T>> {
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        T* view = Stack<T*>::Get(L, idx);
        if (!view) return nullptr;
        return std::static_pointer_cast<T>(static_cast<Game::BaseView*>(view)->shared_from_this());
    }
    static void Push(lua_State* L, const std::shared_ptr<T>& view) {
        if (!view) {
            lua_pushnil(L);
            return;
        }
        (void)AllocateOwned(L, TraitsOf<T>(), 0, 1);
        view->RetainForLua();
        CommitOwned(L, -1, view.get(), &Release, TraitsOf<T>());
    }
    static std::string Name(lua_State* L) { return ClassNameOf(L, TraitsOf<T>()); }

  private:
    static void Release(void* p) { Game::BaseView::ReleaseFromLua(static_cast<T*>(p)); }
};

}  // namespace Framework::Lua
