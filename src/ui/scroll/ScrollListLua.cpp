/*
 * Binds the recycling list and its dot strip to Lua and registers both as component types. Fields
 * and plain methods are bound straight to the C++ members, while calls that return a base::Status
 * or base::Result go through a lambda that turns a failure into a C++ exception. Scripts steer a
 * list by assigning its callbacks and then calling UpdateData, which uses them while it rebuilds
 * the rows. The two Register functions share no state, and neither calls the other.
 */
#include "ui/scroll/ScrollListLua.h"

#include <optional>
#include <stdexcept>

#include "engine/core/ComponentTypes.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "scripting/LuaBridge.h"
#include "ui/scroll/ScrollRectDotsEx.h"
#include "ui/scroll/ScrollRectEx.h"

namespace Game {

namespace {

using engine::RectTransform;
using engine::Vector2;
using Layout = ScrollRectEx::ItemLayoutType;
using Critical = ScrollRectEx::CriticalItemType;

// A failed operation is a Lua error for the script that asked for it.
void Raise(const base::Status& status) {
    // A success passes through silently, so a binding lambda can wrap its call in Raise and return
    // nothing to the script.
    if (!status.ok()) throw std::runtime_error(status.error());
}

}  // namespace

void RegisterScrollListComponentTypes() {
    engine::ComponentTypes::Register<ScrollRectEx>();
    engine::ComponentTypes::Register<ScrollRectDotsEx>();
}

void RegisterScrollListLua(Framework::Lua::LuaEnv& env) {
    // Assign m_layoutType, reverse and poolSize before the first UpdateData: setup reads them for
    // the content's pivot and the pool sizes, and UpdateData does not repeat setup once the list
    // is initialized. The field showRefresher writes only the flag, while the property
    // ShowRefresher goes through SetShowRefresher and also switches the m_Refresher object on or
    // off. SnapIndex is bound with a getter alone; a script changes it through SetSnapIndex, which
    // can raise an error.
    env.Class<ScrollRectEx>("Game.ScrollRectEx")
        .Base<engine::ScrollRect>()
        .Enum<Layout>("ItemLayoutType", {{"Vertical", Layout::Vertical},
                                         {"Horizontal", Layout::Horizontal},
                                         {"VerticalThenHorizontal", Layout::VerticalThenHorizontal},
                                         {"HorizontalThenVertical", Layout::HorizontalThenVertical}})
        .Enum<Critical>("CriticalItemType", {{"UpToHide", Critical::UpToHide},
                                             {"DownToHide", Critical::DownToHide},
                                             {"UpToShow", Critical::UpToShow},
                                             {"DownToShow", Critical::DownToShow}})
        .Field("m_layoutType", &ScrollRectEx::m_layoutType)
        .Field("poolSize", &ScrollRectEx::poolSize)
        .Field("defaultItemSize", &ScrollRectEx::defaultItemSize)
        .Field("m_padding", &ScrollRectEx::m_padding)
        .Field("reverse", &ScrollRectEx::reverse)
        .Field("m_SnapEnable", &ScrollRectEx::m_SnapEnable)
        .Field("m_SnapPivot", &ScrollRectEx::m_SnapPivot)
        .Field("showRefresher", &ScrollRectEx::showRefresher)
        .Field("m_Refresher", &ScrollRectEx::m_Refresher)
        .Field("updateFunc", &ScrollRectEx::updateFunc)
        .Field("recycleFunc", &ScrollRectEx::recycleFunc)
        .Field("refreshFunc", &ScrollRectEx::refreshFunc)
        .Field("itemCountFunc", &ScrollRectEx::itemCountFunc)
        .Field("itemSizeFunc", &ScrollRectEx::itemSizeFunc)
        .Field("itemNameFunc", &ScrollRectEx::itemNameFunc)
        .Field("itemGetFunc", &ScrollRectEx::itemGetFunc)
        .Field("itemRecycleFunc", &ScrollRectEx::itemRecycleFunc)
        .Field("itemLayoutFunc", &ScrollRectEx::itemLayoutFunc)
        .Field("snapIndexUpdate", &ScrollRectEx::snapIndexUpdate)
        .Field("snapMoveDone", &ScrollRectEx::snapMoveDone)
        .Method("SetUpdateFunc", &ScrollRectEx::SetUpdateFunc)
        .Method("SetRecycleFunc", &ScrollRectEx::SetRecycleFunc)
        .Method("SetRefreshFunc", &ScrollRectEx::SetRefreshFunc)
        .Method("SetItemSizeFunc", &ScrollRectEx::SetItemSizeFunc)
        .Method("SetItemCountFunc", &ScrollRectEx::SetItemCountFunc)
        .Method("SetLayoutFunc", &ScrollRectEx::SetLayoutFunc)
        .Method("SetItemNameFunc", &ScrollRectEx::SetItemNameFunc)
        .Method("SetItemGetFunc", &ScrollRectEx::SetItemGetFunc)
        .Method("SetItemGetAndRecycleFunc", &ScrollRectEx::SetItemGetAndRecycleFunc)
        .Method("SetSnapIndexUpdateFunc", &ScrollRectEx::SetSnapIndexUpdateFunc)
        .Method("SetSnapMoveDoneFunc", &ScrollRectEx::SetSnapMoveDoneFunc)
        .Method("UpdateData",
                [](ScrollRectEx& list, std::optional<bool> recalculate, std::optional<bool> immediately,
                   std::optional<std::function<void()>> cb) {
                    // Omitted arguments count as false and no callback, so UpdateData() asks for a
                    // deferred update, and UpdateData(true, true) destroys the shown row objects
                    // and rebuilds at once. Only failures known when the call returns are raised,
                    // such as a missing content or a failed immediate rebuild. An immediate update
                    // asked for from inside a row callback has already returned success, and its
                    // failure is logged later.
                    Raise(list.UpdateData(recalculate.value_or(false), immediately.value_or(false),
                                          cb ? std::move(*cb) : std::function<void()>()));
                })
        .Method("ScrollTo", [](ScrollRectEx& list, int index) { Raise(list.ScrollTo(index)); })
        .Method("ScrollTo", [](ScrollRectEx& list, int index, float speed) { Raise(list.ScrollTo(index, speed)); })
        .Method("ScrollToTop", &ScrollRectEx::ScrollToTop)
        .Method("ScrollToPos", &ScrollRectEx::ScrollToPos)
        .Method("SetSnapIndex", [](ScrollRectEx& list, int index) { Raise(list.SetSnapIndex(index)); })
        .Property("SnapIndex", &ScrollRectEx::SnapIndex)
        .Method("GetScrollItem",
                [](ScrollRectEx& list, int index) -> RectTransform* {
                    // A failed result has to become an error before the dereference below, since
                    // it holds no item. GetScrollItemTranByIndex is the lookup that returns null
                    // instead for a row without an object.
                    base::Result<RectTransform*> item = list.GetScrollItem(index);
                    if (!item.ok()) throw std::runtime_error(item.error());
                    return *item;
                })
        .Method("GetScrollItemTranByIndex", &ScrollRectEx::GetScrollItemTranByIndex)
        .Method("GetScrollItemIsInUse", &ScrollRectEx::GetScrollItemIsInUse)
        .Method("GetItemTemplate",
                [](const ScrollRectEx& list, const std::string& templName) { return list.GetItemTemplate(templName); })
        .Property("DataCount", &ScrollRectEx::DataCount)
        .Property("ShowRefresher", &ScrollRectEx::ShowRefresher, &ScrollRectEx::SetShowRefresher)
        .Method("OnBeginDrag", [](ScrollRectEx& list, engine::PointerEventData& e) { list.OnBeginDrag(e); })
        .Method("OnEndDrag", [](ScrollRectEx& list, engine::PointerEventData& e) { list.OnEndDrag(e); });

    // m_dotClickFunc and SetDotClickFunc write the same member, so the later assignment wins. The
    // dot vector itself is not bound; scripts reach it through DotCount and DotAt.
    env.Class<ScrollRectDotsEx>("Game.ScrollRectDotsEx")
        .Base<engine::Behaviour>()
        .Field("m_Scroll", &ScrollRectDotsEx::m_Scroll)
        .Field("m_SnapDots", &ScrollRectDotsEx::m_SnapDots)
        .Field("m_SnapDotTemplate", &ScrollRectDotsEx::m_SnapDotTemplate)
        .Field("m_SnapDotMax", &ScrollRectDotsEx::m_SnapDotMax)
        .Field("m_dotClickFunc", &ScrollRectDotsEx::m_dotClickFunc)
        .Method("UpdateDots", &ScrollRectDotsEx::UpdateDots)
        .Method("SetDotClickFunc", &ScrollRectDotsEx::SetDotClickFunc)
        .Property("DotCount", &ScrollRectDotsEx::DotCount)
        .Method("DotAt", &ScrollRectDotsEx::DotAt);
}

}  // namespace Game
