/*
 * Holds the boot module's prefabs as JSON text and registers them with the engine, together with
 * the component types they use. RegisterBootTypes drives it: it first makes the type names known,
 * then adds the templates through AddTemplate, which skips a path that is already taken. The text
 * is checked when the program runs, not when it is compiled, so a mistake in it shows up as a
 * logged error or a faulty prefab. The accessors return the same built-in texts without touching
 * the registry.
 */
#include "boot/BuiltinTemplates.h"

#include <string>

#include "boot/GameEntry.h"
#include "boot/GameScheduler.h"
#include "boot/HintView.h"
#include "boot/Reporter.h"
#include "boot/UpdateView.h"
#include "define/GameDefine.h"
#include "ui/GameCanvas.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/UISystem.h"
#include "localisation/LocalisationLua.h"
#include "scene/SceneLua.h"
#include "ui/UILua.h"

namespace Game {

namespace {

// The "type" must match the name under which RegisterBootTypes makes the Reporter component known.
// The value 500 fills the same maxLines field that BootLua.cpp binds for scripts, so a script can
// look at the limit set here.
constexpr std::string_view kReporterJson = R"json({
  "name": "Reporter",
  "components": [ { "type": "Reporter", "fields": { "maxLines": 500 } } ]
})json";

// The splash, in the canvas's 1080 x 1920 reference units: the status line above the
// bar, the progress line below it and the log line at the bottom; the version and user
// id in the upper-left corner; the tip panel (hidden) with its opener (hidden until a
// script shows it) and closer.
constexpr std::string_view kSplashLoadingJson = R"json({
  "name": "SplashLoading", "layer": "UI",
  "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
  "components": [ { "type": "Image", "fields": { "color": "#1B2838" } } ],
  "children": [
    { "name": "Frame", "layer": "UI",
      "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
      "children": [
        { "name": "top", "layer": "UI",
          "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 700] },
          "children": [
            { "name": "Logo_en", "layer": "UI", "active": false,
              "rectTransform": { "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [640, 320] },
              "components": [ { "type": "Image", "fields": { "color": "#E8A33D", "raycastTarget": false } } ],
              "children": [
                { "name": "Title", "layer": "UI",
                  "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                  "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "STOREY", "fontSize": 96, "alignment": 4, "color": "#1B2838", "raycastTarget": false } } ] }
              ] }
          ] }
      ] },
    { "name": "TxtHint", "layer": "UI",
      "rectTransform": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [960, 60], "anchoredPosition": [0, 400] },
      "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "", "fontSize": 36, "alignment": 4, "color": "#FFFFFF", "raycastTarget": false } } ] },
    { "name": "SplashBar", "layer": "UI",
      "rectTransform": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [900, 36], "anchoredPosition": [0, 320] },
      "components": [
        { "type": "Image", "fields": { "color": "#3C4A5C", "raycastTarget": false } },
        { "type": "Slider", "fields": { "interactable": false, "transition": 0, "minValue": 0, "maxValue": 1, "value": 0,
                                        "fillRect": { "$ref": "SplashBar/Fill Area/Fill" } } }
      ],
      "children": [
        { "name": "Fill Area", "layer": "UI",
          "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
          "children": [
            { "name": "Fill", "layer": "UI",
              "rectTransform": { "anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0] },
              "components": [ { "type": "Image", "fields": { "color": "#4CC16E", "raycastTarget": false } } ] }
          ] }
      ] },
    { "name": "TxtProgress", "layer": "UI",
      "rectTransform": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [960, 50], "anchoredPosition": [0, 250] },
      "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "", "fontSize": 30, "alignment": 4, "color": "#FFFFFF", "raycastTarget": false } } ] },
    { "name": "Logs", "layer": "UI", "active": false,
      "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-60, 40], "anchoredPosition": [0, 40] },
      "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "", "fontSize": 22, "alignment": 3, "color": "#9AA7B5", "raycastTarget": false } } ] },
    { "name": "warning", "layer": "UI",
      "rectTransform": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [960, 50], "anchoredPosition": [0, 150] },
      "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "", "fontSize": 26, "alignment": 4, "color": "#E05A47", "raycastTarget": false } } ] },
    { "name": "gameInfo", "layer": "UI",
      "rectTransform": { "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [600, 100], "anchoredPosition": [30, -30] },
      "children": [
        { "name": "version", "layer": "UI",
          "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 40] },
          "children": [
            { "name": "num", "layer": "UI",
              "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              "components": [ { "type": "TextLocalization", "fields": { "preserveNumbers": true, "text": "", "fontSize": 24, "alignment": 3, "color": "#C8D2DC", "raycastTarget": false } } ] }
          ] },
        { "name": "userid", "layer": "UI", "active": false,
          "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 40], "anchoredPosition": [0, -44] },
          "children": [
            { "name": "num", "layer": "UI",
              "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              "components": [ { "type": "TextLocalization", "fields": { "preserveNumbers": true, "text": "", "fontSize": 24, "alignment": 3, "color": "#C8D2DC", "raycastTarget": false } } ] }
          ] }
      ] },
    { "name": "RemindBtn", "layer": "UI",
      "rectTransform": { "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [96, 96], "anchoredPosition": [-30, -30] },
      "components": [ { "type": "Image", "fields": { "color": "#3C4A5C" } }, { "type": "Button" } ],
      "children": [
        { "name": "Label", "layer": "UI",
          "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
          "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "?", "fontSize": 48, "alignment": 4, "color": "#FFFFFF", "raycastTarget": false } } ] }
      ] },
    { "name": "TipPanel", "layer": "UI", "active": false,
      "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
      "components": [ { "type": "Image", "fields": { "color": "#000000B0" } } ],
      "children": [
        { "name": "bg", "layer": "UI",
          "rectTransform": { "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [900, 1100] },
          "components": [ { "type": "Image", "fields": { "color": "#F2F2F2" } } ],
          "children": [
            { "name": "closeBtn", "layer": "UI",
              "rectTransform": { "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [96, 96], "anchoredPosition": [-20, -20] },
              "components": [ { "type": "Image", "fields": { "color": "#3C4A5C" } }, { "type": "Button" } ],
              "children": [
                { "name": "Label", "layer": "UI",
                  "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                  "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "X", "fontSize": 48, "alignment": 4, "color": "#FFFFFF", "raycastTarget": false } } ] }
              ] }
          ] }
      ] }
  ]
})json";

// The prompt: a full-screen shade that takes every touch, a panel with the text and
// the confirm and cancel buttons side by side.
constexpr std::string_view kPopChooseUIJson = R"json({
  "name": "PopChooseUI", "layer": "UI",
  "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
  "components": [ { "type": "Image", "fields": { "color": "#00000099" } } ],
  "children": [
    { "name": "background", "layer": "UI",
      "rectTransform": { "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [880, 560] },
      "components": [ { "type": "Image", "fields": { "color": "#F2F2F2" } } ],
      "children": [
        { "name": "HeadPanel", "layer": "UI",
          "rectTransform": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-80, 360], "anchoredPosition": [0, -40] },
          "children": [
            { "name": "desc", "layer": "UI",
              "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "", "fontSize": 34, "alignment": 4, "color": "#1B2838", "raycastTarget": false } } ] }
          ] },
        { "name": "BottomPanel", "layer": "UI",
          "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-80, 120], "anchoredPosition": [0, 40] },
          "components": [ { "type": "HorizontalLayoutGroup", "fields": { "spacing": 40, "childAlignment": 4 } } ],
          "children": [
            { "name": "CancelBtn", "layer": "UI",
              "rectTransform": { "sizeDelta": [340, 120] },
              "components": [ { "type": "Image", "fields": { "color": "#8A96A3" } }, { "type": "Button" } ],
              "children": [
                { "name": "Label", "layer": "UI",
                  "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                  "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "Cancel", "fontSize": 36, "alignment": 4, "color": "#FFFFFF", "raycastTarget": false } } ] }
              ] },
            { "name": "YesBtn", "layer": "UI",
              "rectTransform": { "sizeDelta": [340, 120] },
              "components": [ { "type": "Image", "fields": { "color": "#3A7BD5" } }, { "type": "Button" } ],
              "children": [
                { "name": "Label", "layer": "UI",
                  "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                  "components": [ { "type": "RtlText", "fields": { "preserveNumbers": true, "text": "OK", "fontSize": 36, "alignment": 4, "color": "#FFFFFF", "raycastTarget": false } } ] }
              ] }
          ] }
      ] }
  ]
})json";

// Looks for an exact match among the engine's built-in paths. A path that differs in case or has
// an extra slash counts as a different template and would be added beside the first. The search is
// linear, which is fine for the few calls made at start-up.
bool IsRegistered(std::string_view path) {
    for (const std::string& p : engine::Resources::BuiltinPaths())
        if (p == path) return true;
    return false;
}

// Adds one template unless its path is taken. A refusal is logged and not passed on, so the
// remaining templates are still registered and start-up goes on; the refused one is then missing
// when something tries to load it. GameEntry::Boot allows for that with its reporter by testing
// the result of Load.
void AddTemplate(std::string_view path, const std::string& json) {
    // This check must come before AddBuiltin. It lets a game put its own template in place by
    // registering it earlier, and it makes a second run of RegisterBootTypes leave the first one's
    // templates alone.
    if (IsRegistered(path)) return;
    // The status converts to false on failure, and its error text goes into the log with the path,
    // so the message tells which template was refused.
    if (base::Status added = engine::Resources::AddBuiltin(path, json); !added)
        engine::Log::Error("built-in template " + std::string(path) + " refused: " + added.error());
}

}  // namespace

// The view points at a constant that lives as long as the program, so callers may keep it. It is
// the built-in text even when a game has registered its own template under the same path, so it
// need not match what the engine loads.
std::string_view ReporterTemplateJson() {
    return kReporterJson;
}
// Things to keep when editing the splash: the slider's fillRect is a path of names,
// "SplashBar/Fill Area/Fill", so renaming one of those objects breaks the bar unless the path
// changes too. Logo_en, Logs, userid and TipPanel start inactive and stay hidden until something
// activates them. In gameInfo, version takes the top 40 units and userid starts 44 down, ending at
// 84 of the 100 available. Labels switch raycastTarget off so that touches reach the button behind
// them.
std::string_view SplashLoadingTemplateJson() {
    return kSplashLoadingJson;
}
// The sizes of the prompt depend on one another. The background is 880 by 560. HeadPanel starts 40
// below its top and is 360 high, so it ends at 400; BottomPanel starts 40 above the bottom and is
// 120 high, so its top is also at 400 and the two just meet. BottomPanel is 880 - 80 = 800 wide,
// and two buttons of 340 with a spacing of 40 need 720. A longer text area or a third button of
// that size would not fit without a larger background.
std::string_view PopChooseUITemplateJson() {
    return kPopChooseUIJson;
}

// Types go before templates, because the templates refer to components by name: RtlText,
// TextLocalization, Slider, Reporter and others have to be known by the time a template is read. A
// new component used in a template needs its registration in the first half of this function.
void RegisterBootTypes() {
    engine::RegisterUIComponentTypes();
    Common::Utils::RegisterSceneComponentTypes();
    // This has the same name as the engine function called first but is a different one, in this
    // namespace. Both calls are needed, and the qualifiers show which is which.
    Game::RegisterUIComponentTypes();
    Game::RegisterLocalisationComponentTypes();
    // GameEntry and GameScheduler appear in no template of this file. They are registered so that
    // other content, such as the entry scene, can name them.
    engine::ComponentTypes::Register<GameEntry>();
    engine::ComponentTypes::Register<GameScheduler>();
    engine::ComponentTypes::Register<Reporter>();

    // The canvas template belongs to GameCanvas and does not pass through AddTemplate, so the
    // check for a taken path above does not cover it.
    GameCanvas::RegisterUICanvasTemplate();
    // The paths come from the classes that use the templates, so registering and loading share one
    // constant: GameEntry::Boot loads the reporter through this same kReporterTemplate. The
    // explicit std::string is needed because a string_view does not convert to one by itself.
    AddTemplate(GameEntry::kReporterTemplate, std::string(kReporterJson));
    AddTemplate(UpdateView::kPath, std::string(kSplashLoadingJson));
    AddTemplate(HintView::kPath, std::string(kPopChooseUIJson));
}

}  // namespace Game
