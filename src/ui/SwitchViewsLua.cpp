// The Lua face of the views that switch what they show: the frame group, the tab view
// and the page view (see docs/lua-api.md).
#include "ui/SwitchViewsLua.h"

#include <optional>
#include <string>
#include <vector>

#include "content/AssetReference.h"
#include "engine/core/ComponentTypes.h"
#include "scripting/LuaBridge.h"
#include "ui/frames/FrameGroup.h"
#include "ui/pages/PageView.h"
#include "ui/tabs/TabView.h"

namespace Game {

namespace {

using content::AssetReference;

// A reference is made empty or from a string. AssetId, IsDone and Asset have no setter here, so a
// script points a frame or group at another asset by assigning a new reference. LoadAssetAsync
// goes through a lambda that takes just the reference, which fixes the script call to the form
// without arguments.
void BindAssetReference(Framework::Lua::LuaEnv& env) {
    env.Class<AssetReference>("Content.AssetReference")
        .Constructor<>()
        .Constructor<std::string>()
        .Property("AssetId", &AssetReference::AssetId)
        .Property("IsDone", &AssetReference::IsDone)
        .Property("Asset", &AssetReference::Asset)
        .Method("RuntimeKeyIsValid", &AssetReference::RuntimeKeyIsValid)
        .Method("IsValid", &AssetReference::IsValid)
        .Method("LoadAssetAsync", [](AssetReference& r) { return r.LoadAssetAsync(); })
        .Method("ReleaseAsset", &AssetReference::ReleaseAsset);
}

// Name, Addr and TemplateRef return copies, because the lambdas return by value; a script changes
// a frame by assigning the property. TFrame is bound without a setter.
void BindFrameGroup(Framework::Lua::LuaEnv& env) {
    env.Class<Frame>("Game.Frame")
        .Constructor<>()
        .Constructor<std::string, std::string>()
        .Property(
            "Name", [](const Frame& f) { return f.name; }, [](Frame& f, std::string v) { f.name = std::move(v); })
        .Property(
            "Addr", [](const Frame& f) { return f.addr; }, [](Frame& f, std::string v) { f.addr = std::move(v); })
        .Property(
            "TemplateRef", [](const Frame& f) { return f.templateRef; },
            [](Frame& f, const AssetReference& r) { f.templateRef = r; })
        .Property("TFrame", &Frame::TFrame);

    // DefaultFrame, Frames and Config write through the group's setters rather than into its
    // members. Frames is read as a copy, so editing the returned list does nothing to the group
    // until the list is assigned back and reaches SetFrames().
    env.Class<FrameGroup>("Game.FrameGroup")
        .Base<engine::UIBehaviour>()
        .Method("SetFrameChangeFunc", &FrameGroup::SetFrameChangeFunc)
        .Method("SetFrameByName", &FrameGroup::SetFrameByName)
        .Method("SetFrameByIndex", &FrameGroup::SetFrameByIndex)
        .Property(
            "DefaultFrame", [](const FrameGroup& g) { return g.DefaultFrame(); },
            [](FrameGroup& g, std::string name) { g.SetDefaultFrame(std::move(name)); })
        .Property(
            "Frames", [](const FrameGroup& g) { return g.Frames(); },
            [](FrameGroup& g, std::vector<Frame> frames) { g.SetFrames(std::move(frames)); })
        .Property(
            "Config", [](const FrameGroup& g) { return g.Config(); },
            [](FrameGroup& g, const AssetReference& r) { g.SetConfig(r); })
        .Property("Initialized", &FrameGroup::initialized)
        .Property("Current", [](const FrameGroup& g) { return g.current(); })
        .Property("SelectedFrame", &FrameGroup::selectedFrameName);
}

// An entry can be built from a button and a panel at once, or made empty and filled through Tab
// and Panel.
void BindTabView(Framework::Lua::LuaEnv& env) {
    env.Class<TabViewEntry>("Game.TabViewEntry")
        .Constructor<>()
        .Constructor<engine::Button*, engine::RectTransform*>()
        .Property(
            "Tab", &TabViewEntry::Tab, [](TabViewEntry& e, engine::Button* b) { e.tab = b; })
        .Property(
            "Panel", &TabViewEntry::Panel, [](TabViewEntry& e, engine::RectTransform* p) { e.panel = p; });

    // AddEntry is bound twice under one name: once with a ready entry, once with a button and a
    // panel.
    env.Class<TabView>("Game.TabView")
        .Base<engine::Behaviour>()
        .Method("SetUpdateFunc", &TabView::SetUpdateFunc)
        .Method("AddEntry", &TabView::AddEntry)
        .Method("AddEntry", [](TabView& v, engine::Button* tab, engine::RectTransform* panel) {
            // Wraps the pair in an entry and forwards it, so both script forms end in the same
            // TabView::AddEntry().
            v.AddEntry(TabViewEntry(tab, panel));
        })
        .Method("SwitchtoTab", &TabView::SwitchtoTab)
        .Method("DelegateButtonListener", &TabView::DelegateButtonListener)
        .Property("SelectedTabIndex", &TabView::SelectedTabIndex)
        .Property("EntryCount", [](const TabView& v) { return static_cast<int>(v.entries.size()); })
        .Method("GetEntry", [](const TabView& v, int index) -> std::optional<TabViewEntry> {
            // Indices start at 0: with three entries, 0 to 2 give an entry, while -1 and 3 give an
            // empty optional. The size is cast to int so that a negative index is compared as a
            // signed number. The entry comes back as a copy, so setting its Tab or Panel leaves
            // the view's own entry unchanged.
            if (index < 0 || index >= static_cast<int>(v.entries.size())) return std::nullopt;
            return v.entries[static_cast<size_t>(index)];
        });
}

// CurContentIndex and IsDragging can only be read; a script moves the view through ScrollTo or the
// bound scroll and drag handlers. The update callback can be set as a field or by SetUpdateFunc.
void BindPageView(Framework::Lua::LuaEnv& env) {
    env.Class<PageView>("Game.PageView")
        .Base<engine::ScrollRect>()
        .Property(
            "Contents", [](const PageView& p) { return p.Contents(); },
            [](PageView& p, std::vector<engine::Handle<engine::RectTransform>> pages) {
                // The list arrives by value and is moved on, so the view gets its own list of page
                // handles. Going through SetContents() lets the view react to a new set of pages.
                p.SetContents(std::move(pages));
            })
        .Field("updateFunc", &PageView::updateFunc)
        .Method("SetUpdateFunc", &PageView::SetUpdateFunc)
        .Method("ScrollTo", &PageView::ScrollTo)
        .Method("OnScroll", &PageView::OnScroll)
        .Method("OnBeginDrag", &PageView::OnBeginDrag)
        .Method("OnEndDrag", &PageView::OnEndDrag)
        .Property("CurContentIndex", &PageView::CurContentIndex)
        .Property("IsDragging", &PageView::IsDragging);
}

}  // namespace

// Frame, TabViewEntry and AssetReference are absent because they are plain values that scripts
// construct, not components attached to objects.
void RegisterSwitchViewComponentTypes() {
    engine::ComponentTypes::Register<FrameGroup>();
    engine::ComponentTypes::Register<TabView>();
    engine::ComponentTypes::Register<PageView>();
}

// AssetReference comes first, as it is the type behind a frame's TemplateRef and a group's Config.
void RegisterSwitchViewsLua(Framework::Lua::LuaEnv& env) {
    BindAssetReference(env);
    BindFrameGroup(env);
    BindTabView(env);
    BindPageView(env);
}

}  // namespace Game
