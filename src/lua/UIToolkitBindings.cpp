/*
 * Registers the engine's UI classes in a Lua environment, so that scripts can reach their fields,
 * methods, enums and helper functions. BindUIToolkit is the way in: it runs the render bindings,
 * then five local functions that each describe one group of classes through chained calls on env.
 * Nothing is stored here; every result goes into the env passed in. A base class bound here is
 * registered ahead of the classes that name it, both inside a group and across groups, and new
 * bindings should keep to that order. Lambdas stand in for member pointers where a type has to be
 * adapted or an overload chosen.
 */
#include "lua/UIToolkitBindings.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "lua/AssetStack.h"
#include "lua/RenderBindings.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

// UIBehaviour is registered here because classes in all five groups name it as their base, which
// is why this group runs before the other four. A change to its entry therefore reaches canvases,
// graphics, controls, layout and the event system alike.
void BindCanvases(LuaEnv& env) {
    env.Class<engine::UIBehaviour>("Engine.UIBehaviour")
        .Base<engine::Behaviour>()
        .Method("IsActive", &engine::UIBehaviour::IsActive);
    // A Field is a pointer to the data member, so a script assignment writes it directly and no
    // engine setter runs. scaleFactor is a Property so that writes go through SetScaleFactor.
    // isRootCanvas and rootCanvas are given a getter only, and ForceUpdateCanvases is a static
    // that needs no canvas instance.
    env.Class<engine::Canvas>("Engine.Canvas")
        .Base<engine::UIBehaviour>()
        .Field("renderMode", &engine::Canvas::renderMode)
        .Field("sortingOrder", &engine::Canvas::sortingOrder)
        .Field("overrideSorting", &engine::Canvas::overrideSorting)
        .Field("planeDistance", &engine::Canvas::planeDistance)
        .Field("worldCamera", &engine::Canvas::worldCamera)
        .Field("additionalShaderChannels", &engine::Canvas::additionalShaderChannels)
        .Property("scaleFactor", &engine::Canvas::scaleFactor, &engine::Canvas::SetScaleFactor)
        .Property("isRootCanvas", &engine::Canvas::isRootCanvas)
        .Property("rootCanvas", &engine::Canvas::rootCanvas)
        .Static("ForceUpdateCanvases", &engine::Canvas::ForceUpdateCanvases);
    // The script names are spelled out by hand, so an enumerator added to engine::RenderMode has
    // no name in Lua until it gets an entry here.
    env.Enum<engine::RenderMode>("Engine.RenderMode",
                                 {{"ScreenSpaceOverlay", engine::RenderMode::ScreenSpaceOverlay},
                                  {"ScreenSpaceCamera", engine::RenderMode::ScreenSpaceCamera},
                                  {"WorldSpace", engine::RenderMode::WorldSpace}});
    // scaleFactor here is the scaler's own data member, written directly. It is a different value
    // from Canvas.scaleFactor, which goes through a setter, so the two entries must not be merged
    // or copied from one another.
    env.Class<engine::CanvasScaler>("Engine.CanvasScaler")
        .Base<engine::UIBehaviour>()
        .Field("uiScaleMode", &engine::CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &engine::CanvasScaler::scaleFactor)
        .Field("referenceResolution", &engine::CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &engine::CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &engine::CanvasScaler::matchWidthOrHeight)
        .Field("referencePixelsPerUnit", &engine::CanvasScaler::referencePixelsPerUnit);
    // The base is Behaviour, not UIBehaviour, so the IsActive method bound on UIBehaviour is not
    // inherited by a canvas group.
    env.Class<engine::CanvasGroup>("Engine.CanvasGroup")
        .Base<engine::Behaviour>()
        .Field("alpha", &engine::CanvasGroup::alpha)
        .Field("interactable", &engine::CanvasGroup::interactable)
        .Field("blocksRaycasts", &engine::CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &engine::CanvasGroup::ignoreParentGroups);
}

// The chain is Graphic, then MaskableGraphic, then the drawable classes, so color, material and
// raycastTarget are bound once and inherited. Materials and sprites cross as std::shared_ptr: a
// getter hands out a further holder, and a setter takes its own holder by value and moves it into
// the engine, so neither side depends on the other to keep the asset alive.
void BindGraphics(LuaEnv& env) {
    // color goes through SetColor while raycastTarget is a bare field. The material getter is a
    // lambda whose deduced return type is a value, so the caller receives its own shared_ptr even
    // if material() returns a reference.
    env.Class<engine::Graphic>("Engine.Graphic")
        .Base<engine::UIBehaviour>()
        .Property("color", &engine::Graphic::color, &engine::Graphic::SetColor)
        .Field("raycastTarget", &engine::Graphic::raycastTarget)
        .Property("canvas", &engine::Graphic::canvas)
        .Method("SetNativeSize", &engine::Graphic::SetNativeSize)
        .Method("SetVerticesDirty", &engine::Graphic::SetVerticesDirty)
        .Method("SetAllDirty", &engine::Graphic::SetAllDirty)
        .Method("CrossFadeAlpha", &engine::Graphic::CrossFadeAlpha)
        // the graphic's own material, or the default one; nil gives the default back
        .Property("material", [](const engine::Graphic& g) { return g.material(); },
                  [](engine::Graphic& g, std::shared_ptr<engine::Material> m) { g.SetMaterial(std::move(m)); });
    // Only maskable is added at this level. RawImage, Image and Text all take it from here, along
    // with what Graphic binds.
    env.Class<engine::MaskableGraphic>("Engine.MaskableGraphic")
        .Base<engine::Graphic>()
        .Field("maskable", &engine::MaskableGraphic::maskable);
    // It has no entries of its own; scripts work with a RawImage through what it inherits from
    // Graphic and MaskableGraphic.
    env.Class<engine::RawImage>("Engine.RawImage").Base<engine::MaskableGraphic>();
    // Every writable entry pairs a getter with an engine setter, so a script assignment such as
    // image.fillAmount = 0.5 calls SetFillAmount(0.5) and the engine learns of the change. Binding
    // one of these as a Field would bypass that. The preferred sizes have no setter.
    env.Class<engine::Image>("Engine.Image")
        .Base<engine::MaskableGraphic>()
        .Property("type", &engine::Image::type, &engine::Image::SetType)
        .Property("fillAmount", &engine::Image::fillAmount, &engine::Image::SetFillAmount)
        .Property("fillMethod", &engine::Image::fillMethod, &engine::Image::SetFillMethod)
        .Property("fillOrigin", &engine::Image::fillOrigin, &engine::Image::SetFillOrigin)
        .Property("fillClockwise", &engine::Image::fillClockwise, &engine::Image::SetFillClockwise)
        .Property("fillCenter", &engine::Image::fillCenter, &engine::Image::SetFillCenter)
        .Property("preserveAspect", &engine::Image::preserveAspect, &engine::Image::SetPreserveAspect)
        .Property("preferredWidth", &engine::Image::preferredWidth)
        .Property("preferredHeight", &engine::Image::preferredHeight)
        .Property("sprite", [](const engine::Image& i) { return i.sprite(); },
                  [](engine::Image& i, std::shared_ptr<engine::Sprite> sprite) { i.SetSprite(std::move(sprite)); });
    // The text getter returns by value, so a reference from text() does not escape to Lua. The
    // setter receives a std::string of its own that lives until SetText returns; code behind
    // SetText must not rely on that argument staying alive afterwards.
    env.Class<engine::Text>("Engine.Text")
        .Base<engine::MaskableGraphic>()
        .Property(
            "text", [](const engine::Text& t) { return t.text(); },
            [](engine::Text& t, std::string v) { t.SetText(v); })
        .Property("fontSize", &engine::Text::fontSize, &engine::Text::SetFontSize)
        .Property("alignment", &engine::Text::alignment, &engine::Text::SetAlignment)
        .Property("lineSpacing", &engine::Text::lineSpacing, &engine::Text::SetLineSpacing)
        .Property("supportRichText", &engine::Text::supportRichText, &engine::Text::SetSupportRichText)
        .Property("preferredWidth", &engine::Text::preferredWidth)
        .Property("preferredHeight", &engine::Text::preferredHeight);
    // Both mask classes derive from UIBehaviour and not from Graphic, so color, material and the
    // other graphic entries are not available on them.
    env.Class<engine::RectMask2D>("Engine.RectMask2D").Base<engine::UIBehaviour>();
    env.Class<engine::Mask>("Engine.Mask")
        .Base<engine::UIBehaviour>()
        .Field("showMaskGraphic", &engine::Mask::showMaskGraphic);
}

// Toggle, Slider, InputField and Dropdown each offer two ways to write their value: assigning the
// property calls the plain setter, and a separate method calls the engine's WithoutNotify variant.
// Keep each route on its own engine function, since scripts choose between them by name.
void BindControls(LuaEnv& env) {
    // The interactable property and the IsInteractable method call two separate engine functions,
    // so one must not be replaced by the other. Being on the base, both are available on buttons,
    // toggles, sliders, input fields and dropdowns.
    env.Class<engine::Selectable>("Engine.Selectable")
        .Base<engine::UIBehaviour>()
        .Property("interactable", &engine::Selectable::interactable, &engine::Selectable::SetInteractable)
        .Field("targetGraphic", &engine::Selectable::targetGraphic)
        .Method("IsInteractable", &engine::Selectable::IsInteractable)
        .Method("Select", &engine::Selectable::Select);
    env.Class<engine::Button>("Engine.Button")
        .Base<engine::Selectable>()
        .Method("Press", &engine::Button::Press);
    env.Class<engine::Toggle>("Engine.Toggle")
        .Base<engine::Selectable>()
        .Property("isOn", &engine::Toggle::isOn, &engine::Toggle::SetIsOn)
        .Property("group", &engine::Toggle::group, &engine::Toggle::SetGroup)
        .Method("SetIsOnWithoutNotify", &engine::Toggle::SetIsOnWithoutNotify);
    // A group is not a Selectable: it derives from UIBehaviour, so it has no interactable entry
    // and no Select method.
    env.Class<engine::ToggleGroup>("Engine.ToggleGroup")
        .Base<engine::UIBehaviour>()
        .Field("allowSwitchOff", &engine::ToggleGroup::allowSwitchOff)
        .Method("AnyTogglesOn", &engine::ToggleGroup::AnyTogglesOn)
        .Method("SetAllTogglesOff", &engine::ToggleGroup::SetAllTogglesOff);
    // The limits and wholeNumbers are properties, not fields, so that changing one runs engine
    // code, as changing the value does. normalizedValue has its own setter, and is a second route
    // to writing the slider next to value.
    env.Class<engine::Slider>("Engine.Slider")
        .Base<engine::Selectable>()
        .Property("value", &engine::Slider::value, &engine::Slider::SetValue)
        .Property("normalizedValue", &engine::Slider::normalizedValue, &engine::Slider::SetNormalizedValue)
        .Property("minValue", &engine::Slider::minValue, &engine::Slider::SetMinValue)
        .Property("maxValue", &engine::Slider::maxValue, &engine::Slider::SetMaxValue)
        .Property("wholeNumbers", &engine::Slider::wholeNumbers, &engine::Slider::SetWholeNumbers)
        .Method("SetValueWithoutNotify", &engine::Slider::SetValueWithoutNotify);
    // isFocused can only be read; the Activate and Deactivate methods are the calls offered for
    // focus. characterLimit and readOnly are plain fields, so assigning them runs no setter and by
    // itself leaves the current text as it is. Both text setters are wrapped so that they receive
    // an owned std::string.
    env.Class<engine::InputField>("Engine.InputField")
        .Base<engine::Selectable>()
        .Property(
            "text", [](const engine::InputField& f) { return f.text(); },
            [](engine::InputField& f, std::string v) { f.SetText(v); })
        .Property("isFocused", &engine::InputField::isFocused)
        .Field("characterLimit", &engine::InputField::characterLimit)
        .Field("readOnly", &engine::InputField::readOnly)
        .Method("SetTextWithoutNotify",
                [](engine::InputField& f, std::string v) { f.SetTextWithoutNotify(v); })
        .Method("ActivateInputField", &engine::InputField::ActivateInputField)
        .Method("DeactivateInputField", &engine::InputField::DeactivateInputField);
    // Scripts see the number of options, not the list itself. The size is cast from size_t to int,
    // so three options give 3 and an empty dropdown gives 0. AddOptions takes its texts as a
    // native vector, so the engine works on a copy and later changes to the script's table do not
    // reach the dropdown.
    env.Class<engine::Dropdown>("Engine.Dropdown")
        .Base<engine::Selectable>()
        .Property("value", &engine::Dropdown::value, &engine::Dropdown::SetValue)
        .Property("optionCount", [](const engine::Dropdown& d) { return static_cast<int>(d.options.size()); })
        .Method("SetValueWithoutNotify", &engine::Dropdown::SetValueWithoutNotify)
        .Method("RefreshShownValue", &engine::Dropdown::RefreshShownValue)
        .Method("ClearOptions", &engine::Dropdown::ClearOptions)
        .Method("AddOptions",
                [](engine::Dropdown& d, std::vector<std::string> texts) { d.AddOptions(texts); });
}

// The classes come first, with each layout base ahead of the groups built on it. The last two
// entries are namespaces, not classes: tables of functions that are called without an instance.
void BindLayoutAndScrolling(LuaEnv& env) {
    // The normalized position getters take a mutable ScrollRect, unlike the const getters used
    // elsewhere, so a read is allowed to change the component. They return values, so changing x
    // on a vector that was read alters only that copy; a script has to assign the whole vector
    // back for SetNormalizedPosition to run.
    env.Class<engine::ScrollRect>("Engine.ScrollRect")
        .Base<engine::UIBehaviour>()
        .Field("content", &engine::ScrollRect::content)
        .Field("viewport", &engine::ScrollRect::viewport)
        .Field("horizontal", &engine::ScrollRect::horizontal)
        .Field("vertical", &engine::ScrollRect::vertical)
        .Field("movementType", &engine::ScrollRect::movementType)
        .Field("elasticity", &engine::ScrollRect::elasticity)
        .Field("inertia", &engine::ScrollRect::inertia)
        .Field("decelerationRate", &engine::ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &engine::ScrollRect::scrollSensitivity)
        .Property("velocity", &engine::ScrollRect::velocity, &engine::ScrollRect::SetVelocity)
        .Property(
            "normalizedPosition", [](engine::ScrollRect& s) { return s.normalizedPosition(); },
            [](engine::ScrollRect& s, engine::Vector2 v) { s.SetNormalizedPosition(v); })
        .Property(
            "horizontalNormalizedPosition",
            [](engine::ScrollRect& s) { return s.horizontalNormalizedPosition(); },
            [](engine::ScrollRect& s, float v) { s.SetHorizontalNormalizedPosition(v); })
        .Property(
            "verticalNormalizedPosition",
            [](engine::ScrollRect& s) { return s.verticalNormalizedPosition(); },
            [](engine::ScrollRect& s, float v) { s.SetVerticalNormalizedPosition(v); })
        .Method("StopMovement", &engine::ScrollRect::StopMovement);
    env.Class<engine::LayoutGroup>("Engine.LayoutGroup")
        .Base<engine::UIBehaviour>()
        .Field("childAlignment", &engine::LayoutGroup::childAlignment);
    // The five fields shared by rows and columns are bound once at this level, so the horizontal
    // and vertical groups below need nothing beyond their base. A field added here appears on
    // both.
    env.Class<engine::HorizontalOrVerticalLayoutGroup>("Engine.HorizontalOrVerticalLayoutGroup")
        .Base<engine::LayoutGroup>()
        .Field("spacing", &engine::HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childForceExpandWidth", &engine::HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &engine::HorizontalOrVerticalLayoutGroup::childForceExpandHeight)
        .Field("childControlWidth", &engine::HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &engine::HorizontalOrVerticalLayoutGroup::childControlHeight);
    env.Class<engine::HorizontalLayoutGroup>("Engine.HorizontalLayoutGroup")
        .Base<engine::HorizontalOrVerticalLayoutGroup>();
    env.Class<engine::VerticalLayoutGroup>("Engine.VerticalLayoutGroup")
        .Base<engine::HorizontalOrVerticalLayoutGroup>();
    // The grid derives from LayoutGroup directly, so it does not inherit the spacing bound above
    // and registers its own member under the same script name. constraintCount is the one entry
    // with a setter; the others are written directly.
    env.Class<engine::GridLayoutGroup>("Engine.GridLayoutGroup")
        .Base<engine::LayoutGroup>()
        .Field("cellSize", &engine::GridLayoutGroup::cellSize)
        .Field("spacing", &engine::GridLayoutGroup::spacing)
        .Field("constraint", &engine::GridLayoutGroup::constraint)
        .Field("startCorner", &engine::GridLayoutGroup::startCorner)
        .Field("startAxis", &engine::GridLayoutGroup::startAxis)
        .Property("constraintCount", &engine::GridLayoutGroup::constraintCount,
                  &engine::GridLayoutGroup::SetConstraintCount);
    // The script names differ from the C++ members, which end in Flag or Value: preferredWidth,
    // for example, reads and writes preferredWidthValue. The string is what scripts depend on, so
    // a member can be renamed in C++ while the string stays.
    env.Class<engine::LayoutElement>("Engine.LayoutElement")
        .Base<engine::UIBehaviour>()
        .Field("ignoreLayout", &engine::LayoutElement::ignoreLayoutFlag)
        .Field("preferredWidth", &engine::LayoutElement::preferredWidthValue)
        .Field("preferredHeight", &engine::LayoutElement::preferredHeightValue)
        .Field("flexibleWidth", &engine::LayoutElement::flexibleWidthValue)
        .Field("flexibleHeight", &engine::LayoutElement::flexibleHeightValue);
    env.Class<engine::ContentSizeFitter>("Engine.ContentSizeFitter")
        .Base<engine::UIBehaviour>()
        .Field("horizontalFit", &engine::ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &engine::ContentSizeFitter::verticalFit);
    env.Namespace("Engine.LayoutRebuilder")
        .Function("ForceRebuildLayoutImmediate", &engine::LayoutRebuilder::ForceRebuildLayoutImmediate);
    // Both functions take the rectangle and camera as raw pointers and pass them on without a null
    // check, so what happens with a missing one is up to the engine function.
    env.Namespace("Engine.RectTransformUtility")
        .Function("ScreenPointToLocalPointInRectangle",
                  [](engine::RectTransform* rect, engine::Vector2 screenPoint, engine::Camera* cam) {
                      // Lua has no reference parameters, so the engine's output argument is
                      // collected in this variable and returned next to the flag.
                      engine::Vector2 local;
                      const bool ok = engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                          rect, screenPoint, cam, local);
                      // The flag comes first and the point second, as in: local ok, point =
                      // ScreenPointToLocalPointInRectangle(rect, p, cam). The point is returned
                      // even when ok is false, so a script has to test ok before using it.
                      return std::tuple<bool, engine::Vector2>(ok, local);
                  })
        .Function("RectangleContainsScreenPoint", [](engine::RectTransform* rect, engine::Vector2 screenPoint,
                                                     engine::Camera* cam) {
            return engine::RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, cam);
        });
}

// BaseEventData is bound ahead of PointerEventData, which inherits Use, used and the
// selectedObject lookup from it.
void BindEvents(LuaEnv& env) {
    // IsPointerOverGameObject is registered twice under one name, once without arguments and once
    // with an int id; the lambdas pick the matching engine overload, which a bare member pointer
    // could not do without a cast. current has no setter, so scripts cannot replace the event
    // system through it.
    env.Class<engine::EventSystem>("Engine.EventSystem")
        .Base<engine::UIBehaviour>()
        .StaticProperty("current", &engine::EventSystem::current)
        .Field("pixelDragThreshold", &engine::EventSystem::pixelDragThreshold)
        .Property("currentSelectedGameObject", &engine::EventSystem::currentSelectedGameObject)
        .Method("SetSelectedGameObject",
                [](engine::EventSystem& es, engine::GameObject* go) { es.SetSelectedGameObject(go); })
        .Method("IsPointerOverGameObject",
                [](const engine::EventSystem& es) { return es.IsPointerOverGameObject(); })
        .Method("IsPointerOverGameObject",
                [](const engine::EventSystem& es, int id) { return es.IsPointerOverGameObject(id); });
    env.Class<engine::BaseEventData>("Engine.BaseEventData")
        .Method("Use", &engine::BaseEventData::Use)
        .Property("used", &engine::BaseEventData::used)
        // Event data handed to scripts keeps no event system of its own (it may outlive
        // it): the selection is then the current event system's.
        .Property("selectedObject",
                  [](const engine::BaseEventData& e) -> engine::GameObject* {
                      // Data that still has its event system answers for itself, and the global
                      // current one is not consulted.
                      if (e.eventSystem()) return e.selectedObject();
                      // Without its own system the answer is looked up at the time of the read, so
                      // the same event data can give another object later, once the selection has
                      // moved. With no current event system the result is null.
                      engine::EventSystem* current = engine::EventSystem::current();
                      return current ? current->currentSelectedGameObject() : nullptr;
                  });
    // pointerCurrentRaycastObject flattens the nested raycast result: it gives only the game
    // object, taken as a raw pointer out of the handle that holds it, and has no setter. The
    // remaining data entries are plain fields, so a script that assigns dragging or
    // eligibleForClick changes this event object directly.
    env.Class<engine::PointerEventData>("Engine.PointerEventData")
        .Base<engine::BaseEventData>()
        .Field("pointerId", &engine::PointerEventData::pointerId)
        .Field("position", &engine::PointerEventData::position)
        .Field("delta", &engine::PointerEventData::delta)
        .Field("pressPosition", &engine::PointerEventData::pressPosition)
        .Field("scrollDelta", &engine::PointerEventData::scrollDelta)
        .Field("button", &engine::PointerEventData::button)
        .Field("clickCount", &engine::PointerEventData::clickCount)
        .Field("clickTime", &engine::PointerEventData::clickTime)
        .Field("dragging", &engine::PointerEventData::dragging)
        .Field("eligibleForClick", &engine::PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &engine::PointerEventData::useDragThreshold)
        .Field("pointerEnter", &engine::PointerEventData::pointerEnter)
        .Field("pointerPress", &engine::PointerEventData::pointerPress)
        .Field("rawPointerPress", &engine::PointerEventData::rawPointerPress)
        .Field("pointerDrag", &engine::PointerEventData::pointerDrag)
        .Property("pointerCurrentRaycastObject",
                  [](const engine::PointerEventData& e) { return e.pointerCurrentRaycast.gameObject.get(); })
        .Method("IsPointerMoving", &engine::PointerEventData::IsPointerMoving)
        .Method("IsScrolling", &engine::PointerEventData::IsScrolling);
    // The dotted name puts the enum under the class bound just above, so a script writes
    // Engine.PointerEventData.InputButton.Left.
    env.Enum<engine::PointerEventData::InputButton>(
        "Engine.PointerEventData.InputButton", {{"Left", engine::PointerEventData::InputButton::Left},
                                                {"Right", engine::PointerEventData::InputButton::Right},
                                                {"Middle", engine::PointerEventData::InputButton::Middle}});
}

}  // namespace

void BindUIToolkit(LuaEnv& env) {
    BindRender(env);  // cameras, textures, materials: the UI toolkit sits on them
    // This has to stay ahead of the four calls below, because it registers the UIBehaviour base
    // that they use.
    BindCanvases(env);
    // From here on no group names a base class from another of these four, so UIBehaviour is the
    // only base they share.
    BindGraphics(env);
    BindControls(env);
    BindLayoutAndScrolling(env);
    BindEvents(env);
}

}  // namespace Framework::Lua
