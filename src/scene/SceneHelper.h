#pragma once
// Common::Utils::SceneHelper: the class-wide library through which scripts reach
// scene objects and UI controls without native code of their own.
//
// Families here: hierarchy and components (child search and parenting forward to
// common/SceneTree), UI handlers (each setter first removes every listener of the
// control's event, then adds one that forwards to the callback when it is given),
// and the click cool-down with its per-frame step (OnUpdate, called by the game
// scheduler every frame). Operations on an absent object return null, false, -1 or
// do nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CoolDownBtnItem.h"
#include "common/SceneTree.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"

class AIPathNav;

namespace Framework::Lua {
class LuaBehavior;
}  // namespace Framework::Lua

namespace engine {
namespace dialogue {
class Blackboard;
class DialogueTree;
class DialogueTreeController;
class Variable;
struct MultipleChoiceRequestInfo;
struct SubtitlesRequestInfo;
struct VarValue;
}  // namespace dialogue
class Button;
class Dropdown;
class InputField;
class ScrollRect;
class Slider;
class Toggle;
}  // namespace engine

namespace Common::Utils {

class SceneHelper {
  public:
    // ---- hierarchy and components ------------------------------------------------------
    static engine::Transform* FindTheChild(engine::GameObject* goParent, std::string_view childName,
                                           bool recursively) {
        return Common::Utils::FindTheChild(goParent, childName, recursively);
    }
    static engine::Transform* FindTheChild(engine::Transform* goParent, std::string_view childName,
                                           bool recursively) {
        return Common::Utils::FindTheChild(goParent, childName, recursively);
    }
    static engine::GameObject* FindTheChildByGo(engine::GameObject* goParent, std::string_view childName,
                                                bool recursively) {
        return Common::Utils::FindTheChildByGo(goParent, childName, recursively);
    }
    static engine::GameObject* FindTheChildByGo(engine::Transform* goParent, std::string_view childName,
                                                bool recursively) {
        return Common::Utils::FindTheChildByGo(goParent, childName, recursively);
    }
    // The first direct child, null without children.
    static engine::Transform* GetFirstChild(engine::GameObject* obj);
    static engine::Transform* GetFirstChild(engine::Transform* obj);
    // The component of a registered type (by name) on the recursively found child.
    static engine::Component* GetTheChildComponent(engine::GameObject* goParent, std::string_view childName,
                                                   std::string_view typeName);
    template <typename T>
    static T* GetTheChildComponent(engine::GameObject* goParent, std::string_view childName) {
        engine::GameObject* child = FindTheChildByGo(goParent, childName, true);
        return child ? child->GetComponent<T>() : nullptr;
    }
    // The component named by `typeName` on go.
    static engine::Component* GetObjComponent(engine::GameObject* go, std::string_view typeName);
    // On the recursively found child: destroys every component of the type, then adds a
    // new one and returns it (null when there is no such child or type).
    template <typename T>
    static T* AddTheChildComponent(engine::GameObject* goParent, std::string_view childName) {
        engine::GameObject* child = FindTheChildByGo(goParent, childName, true);
        if (!child) return nullptr;
        for (T* old : child->GetComponents<T>()) engine::Destroy(old);
        return child->AddComponent<T>();
    }
    static engine::Component* AddTheChildComponent(engine::GameObject* goParent, std::string_view childName,
                                                   std::string_view typeName);
    static void AddChildToParent(engine::Transform* parentTrs, engine::Transform* childTrs,
                                 bool worldPositionStays) {
        Common::Utils::AddChildToParent(parentTrs, childTrs, worldPositionStays);
    }
    // Sets the sibling index and returns the index that results (-1 without a transform).
    static int SetSiblingIndex(engine::Transform* transform, int index);
    // A copy of go under parent (at the top level without one).
    static engine::GameObject* CopyGameByGo(engine::GameObject* go, engine::Transform* parent);
    static void DestroySceneObject(engine::GameObject* go);
    // Destroys every direct child (at the end of the frame).
    static void DeleteAllChildrenGo(engine::GameObject* goParent);
    static void DeleteAllChildrenGo(engine::Transform* goParent);
    // Destroys the direct child at index; an index past the last child is logged.
    static void DeleteChildGoByIndex(engine::GameObject* goParent, int index);
    static void DeleteChildGoByIndex(engine::Transform* goParent, int index);
    // Every active object with the tag becomes active (isDis true) or inactive.
    static void SetSceneObjectsActiveByTag(std::string_view tag, bool isDis);
    // The active objects with the tag, in scene order (a sequence table for scripts).
    static std::vector<engine::GameObject*> GetSceneObjectsByTagToLuaTable(std::string_view tag);
    // Adds the frame-rate read-out ("FpsUI") to go when it has none.
    static void ShowFps(engine::GameObject* go);

    // ---- UI handlers -----------------------------------------------------------------------
    static void SetButtonClickHandler(engine::Button* button, std::function<void(std::string)> cb);
    static void SetSliderValueChangeHandler(engine::Slider* slider, std::function<void(float)> cb);
    static void SetToggleValueChangeHandler(engine::Toggle* toggle, std::function<void(bool)> cb);
    static void SetTextInputValueChangeHandler(engine::InputField* input,
                                               std::function<void(std::string)> cb);
    static void SetTextInputEndEditHandler(engine::InputField* input, std::function<void(std::string)> cb);
    static void SetDropdownValueChangeHandler(engine::Dropdown* dropdown, std::function<void(int)> cb);
    static void SetScrollRectValueChangeHandler(engine::ScrollRect* scrollRect,
                                                std::function<void(float, float)> cb);
    static void ClearDropDownList(engine::Dropdown* dropDownItem);
    static void AddOptionDataToDropDownList(engine::Dropdown* dropDownItem);

    // ---- click cool-down ---------------------------------------------------------------------
    // True when the button was pressed less than 0.3 s ago (the caller ignores this
    // press); otherwise records the press and returns false.
    static bool ProccessButtonCoolDown(engine::Button* button);
    static bool CheckIsButtonCoolDown(engine::Button* btn);
    // Records a press unless the list already holds one for btn.
    static void AddButtonCoolDown(engine::Button* btn);
    // The per-frame step: walks the list by index and removes each expired record; the
    // record after a removed one is looked at in the next frame.
    static void OnUpdate();

    // ---- navigation (SceneHelperNav.cpp) ----------------------------------------------------
    // Queries of the engine's navigation mesh without an agent, and the agent itself.
    // A new AIPathNav on go (null without go).
    static AIPathNav* AddAStartComp(engine::GameObject* go);
    // The nearest point on the mesh within maxDistance on the areas of `layer` (an area
    // mask). Not found: logs "目标点离NavMesh太远", findResult false, originPos unchanged.
    static engine::Vector3 SamplePositionByNavMesh(engine::Vector3 originPos, bool& findResult, float maxDistance,
                                                   int layer);
    // SearchPathByNavMesh(startPos, endPos, 5, 1).
    static std::vector<engine::Vector3> SearchPathByNavMesh(engine::Vector3 startPos, engine::Vector3 endPos);
    // Both ends sampled within maxDistance on `layer`; either one off the mesh gives the
    // straight line {startPos, endPos} (logged); otherwise the path's corners (empty
    // when there is no path), computed in the library's one shared path.
    static std::vector<engine::Vector3> SearchPathByNavMesh(engine::Vector3 startPos, engine::Vector3 endPos,
                                                            float maxDistance, int layer);
    // Kept for scripts; they do nothing.
    static void RefreshAStarMapAll() {}
    static void RefreshAStarMap(const engine::Bounds&) {}
    // The shared path of the queries above (belongs to the current engine).
    static engine::NavMeshPath& _NavMeshPath();

    // ---- dialogue: the phone chats and talk bubbles (SceneHelperDialogue.cpp) ------------------
    // Each makes `handler` the only handler of the dialogue runtime's class-wide event of
    // the same name, or clears the event when `del` is true.
    static void OnDialogueStarted(std::function<void(engine::dialogue::DialogueTree*)> handler, bool del);
    static void OnDialoguePaused(std::function<void(engine::dialogue::DialogueTree*)> handler, bool del);
    static void OnDialogueFinished(std::function<void(engine::dialogue::DialogueTree*)> handler, bool del);
    static void OnSubtitlesRequest(std::function<void(const engine::dialogue::SubtitlesRequestInfo&)> handler,
                                   bool del);
    static void OnMultipleChoiceRequest(
        std::function<void(const engine::dialogue::MultipleChoiceRequestInfo&)> handler, bool del);
    // Sets (adds) the variable `name` on the tree's own blackboard / on `blackboard`.
    static void SetDTBlockboard(engine::dialogue::DialogueTree* tree, std::string_view name,
                                const engine::dialogue::VarValue& value);
    static void SetGraphBlackboardValue(engine::dialogue::Blackboard* blackboard, std::string_view name,
                                        const engine::dialogue::VarValue& value);
    // The variable itself (not its value), or null.
    static engine::dialogue::Variable* GetGraphBloackboardValue(engine::dialogue::Blackboard* blackboard,
                                                                std::string_view name);
    static void StartDialogueTree(engine::dialogue::DialogueTreeController* controller);

    // ---- script-bound behaviours (SceneHelperLuaBehavior.cpp) ---------------------------------
    // The LuaBehavior on go (it tells scripts when go is destroyed), added when missing;
    // null without go.
    static Framework::Lua::LuaBehavior* GetOrAddLuaBehavior(engine::GameObject* go);

    // One record per recently pressed button. Belongs to the current engine: records
    // made under an engine that is gone are dropped on next use.
    static std::vector<CoolDownBtnItem>& m_checkCoolDownBtnList();

  private:
    static std::vector<CoolDownBtnItem> coolDownList_;
    static uint64_t coolDownSerial_;
};

}  // namespace Common::Utils
