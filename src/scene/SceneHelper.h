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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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
class Camera;
class Dropdown;
class Material;
class MaterialPropertyBlock;
class MeshRenderer;
class PlayableDirector;
class Renderer;
class Sprite;
class Texture2D;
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
    // ---- cameras, screen and pointer (SceneHelperCameras.cpp) --------------------------------
    // Render type in the camera's render-pipeline data: 0 base, 1 overlay (other values are
    // refused with an error).
    static void SetCameraRenderType(engine::Camera* camera, int renderType);
    // Appends (index < 0) or inserts at index; an index past the stack's end is an error
    // (std::out_of_range). A camera already in the stack moves.
    static void AddCameraToCameraStack(engine::Camera* baseCamera, engine::Camera* overlayCamera, int index);
    static void RemoveCameraFromCameraStack(engine::Camera* baseCamera, engine::Camera* overlayCamera);
    static int GetCameraStackSize(engine::Camera* baseCamera);
    // The camera's ray through the viewport point up to maxDistance against layer 10 only
    // (mask 1024). A hit logs "Hit: <name>", sets mapPosition to the point and returns
    // true; otherwise mapPosition is zero and the result false.
    static bool GetPositionbyViewportPosition(engine::Camera* cam, engine::Vector3 viewportPosition, float maxDistance,
                                              engine::Vector3& mapPosition);
    // The same through a screen point, against the default layers.
    static bool GetPositionbyScreenPointPosition(engine::Camera* cam, engine::Vector2 screnPoint, float maxDistance,
                                                 engine::Vector3& mapPosition);
    // The viewport point (through the main camera's screen) as a local point of rect seen
    // by cam. False and zero without a main camera.
    static bool View2Local(engine::RectTransform* rect, engine::Vector2 viewportPoint, engine::Camera* cam,
                           engine::Vector2& localPoint);
    // The camera's world point of the mouse position, z set to 0 (zero without a camera).
    static engine::Vector3 GetTouchPosition(engine::Camera* camera);
    // Enables or disables the main camera's physics raycaster, when it has one.
    static void SetMainCameraPhysicRayCast(bool isOpen);
    // A sprite (pivot at its centre) of the camera rendered at the screen's size.
    static std::shared_ptr<engine::Sprite> ScreenShot(engine::Camera* camera);
    // Renders the camera into a target of rect's size and copies rect into a new RGB
    // texture without mipmaps. The camera's target and the active target are given back.
    // An empty rect, or one above 8192 on a side, is an error (std::invalid_argument).
    static std::shared_ptr<engine::Texture2D> CaptureCamera(engine::Camera* camera, engine::Rect rect);
    static void SetQualityLevel(int level);
    static int GetCurrentQualityLevel();
    // Whether any current touch is over a graphic of the canvas (its graphic raycaster);
    // the mouse is not tested. False without the canvas or its raycaster.
    static bool IsMouseOrTouchOnUI(engine::GameObject* canvas);

    // ---- geometry (SceneHelperGeometry.cpp) -----------------------------------------------
    static engine::Vector3 MoveTowards(engine::Vector3 cur, engine::Vector3 dest, float distance);
    static void SetLocalRotation(engine::Transform* transform, float x, float y, float z);
    // World rotation looking from the transform's world (local) position toward dest, world
    // up; a dest at that position leaves the rotation as it is.
    static void RotateTowards(engine::Transform* transform, engine::Vector3 dest);
    static void RotateTowardsLocal(engine::Transform* transform, engine::Vector3 dest);
    static float GetLength(engine::Vector3 start, engine::Vector3 end);
    // Signed angle in degrees from `from` to `to`, counter-clockwise positive (0 for a zero vector).
    static float GetAngle(engine::Vector2 from, engine::Vector2 to);
    // |height of go1 - height of go2| (0 when either is absent).
    static float CalculateDistanceY(engine::GameObject* go1, engine::GameObject* go2);

    // ---- rendering and materials (SceneHelperRendering.cpp) ---------------------------------
    // Replaces material `index` of the renderer's own copies and assigns the list back.
    static void SetMeshRendererMaterial(engine::MeshRenderer* mr, std::shared_ptr<engine::Material> material,
                                        int index);
    // "_EMISSION" on or off on the first shared material of every mesh renderer under root
    // (inactive ones included).
    static void TurnEmission(engine::Transform* root, bool turnOn);
    static void TurnEmission(engine::GameObject* root, bool turnOn);
    // Hides or shows an object without deactivating its logic (rendering-layer masks,
    // 3D labels, the camera visibility relay, "Ignore Raycast" and "Ground" objects).
    static void IgnoreRenderer(engine::GameObject* go, bool isIgnore);
    // go2 follows go1's visibility (go1's mesh renderer's rendering-layer mask).
    static void IgnoreRendererByObject(engine::GameObject* go1, engine::GameObject* go2);
    // go and every active object under it take the layer named targetLayer, except objects
    // on the layer "block". Nothing happens for an unknown layer name.
    static void ChangeLayer(engine::GameObject* go, std::string_view targetLayer);
    // Every descendant of obj (not obj itself) takes the layer; outside [0, 31] is an error.
    static void SetSceneObjectLayerRecursively(engine::GameObject* obj, int layer);
    // Moves the skinned body under targetMesh's direct child "Skin" onto parentGo's rig
    // ("mixamorig:Hips"): a new "Skin" replaces parentGo's, the old one and targetMesh are
    // destroyed. Null, with nothing changed, when anything needed is missing.
    static engine::GameObject* ChangeSkinnedMeshAndBones(engine::GameObject* parentGo, engine::GameObject* targetMesh);
    // "_BaseColor" white by day, (90, 128, 166) / 255 at night, and "Time" 0 / 1 on skins.
    static void ChangeActorDayOrNightMatColor(engine::GameObject* actorGo, bool isDay);
    // add: the renderer gets the library's one shared property block, which is returned
    // for scripts to fill and assign again; otherwise the renderer's block is cleared (null).
    static engine::MaterialPropertyBlock* SetBlockToMaterial(engine::Renderer* renderer, bool add);
    // An HTML colour ("#RGB[A]", "#RRGGBB[AA]", a name) with its alpha replaced; black with
    // that alpha when it does not parse.
    static engine::Color GetColor(std::string_view color, float alpha);
    static engine::MaterialPropertyBlock& _materialPropertyBlock();

    // ---- textures and sprites (SceneHelperTextures.cpp) --------------------------------------
    // The picture file `name` inside the persistent-data folder (a relative name without
    // ".."), decoded (PNG or JPEG, the texture takes the picture's size) into a sprite with
    // its pivot at the centre. Null when the name is refused, the file cannot be read or
    // the bytes are not a picture.
    static std::shared_ptr<engine::Sprite> LoadSpriteByExternFile(std::string_view name, int width, int height);
    // A sprite of the whole texture, pivot at its lower-left corner.
    static std::shared_ptr<engine::Sprite> CreateSprite(std::shared_ptr<engine::Texture2D> texture);
    // PNG bytes; none for an absent texture; an unreadable texture is an error (std::runtime_error).
    static std::optional<std::string> EncodeToPNG(engine::Texture2D* tex);
    // Decodes PNG or JPEG bytes into tex when both are present; whether it did.
    static bool TexLoadImage(engine::Texture2D* tex, std::optional<std::string_view> data);

    // ---- timelines (SceneHelperTimelines.cpp) ------------------------------------------------
    // The speed of the timeline's root playable: 0 freezes everything in it while the
    // player keeps playing, 1 runs it. A player without a built graph is an error.
    static void PauseTimeLine(engine::PlayableDirector* tl);
    static void PlayTimeLine(engine::PlayableDirector* tl);
    // Binds changeObj to the first track named trackName; whether there was one.
    static bool ChangeTimelineSourceObject(engine::PlayableDirector* playable, std::string_view trackName,
                                           engine::Object* changeObj);

    // ---- text (SceneHelperText.cpp), flags, platform calls (SceneHelperPlatform.cpp) -------
    // One string per UTF-16 unit of src (a unit of a surrogate pair on its own is not
    // valid UTF-8 and becomes U+FFFD).
    static std::vector<std::string> StrToArray(std::string_view src);
    // An argument of StringFormat.
    using FormatArg = std::variant<std::monostate, bool, int64_t, double, std::string>;
    // Composite formatting: "{index[,alignment][:format]}" takes args[index]; "{{" and "}}"
    // are braces. A bad placeholder or an index past the arguments is an error
    // (std::invalid_argument); numbers take the standard formats D, N, F, P, X, E, G (with
    // a precision up to 99) and the custom digits 0 # . , %.
    static std::string StringFormat(std::string_view str, const std::vector<FormatArg>& args);
    // 32 lower-case hex digits of the MD5 of the UTF-8 bytes; none for an empty text.
    static std::optional<std::string> GetMD5(std::string_view content);
    // 1 << (flag mod 32) as a 32-bit value, sign-extended (flag 31 gives a negative number).
    static int64_t DefineFlag(int64_t flag) {
        const auto shift = static_cast<unsigned>(flag & 31);
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(1) << shift));
    }
    static bool HasFlag(int64_t flag, int64_t opFlag) { return (flag & opFlag) != 0; }
    static int64_t AddFlag(int64_t flag, int64_t opFlag) { return flag | opFlag; }
    static int64_t RemoveFlag(int64_t flag, int64_t opFlag) { return flag & ~opFlag; }
    static bool IsRuassionVersion() { return true; }
    // Stores both into the run-time debug view (RunTimeDebug.exitTime / enterTime).
    static void ShowOfflineInfo(int exitTime, int enterTime);
    // Saves the stored settings, then ends the process through the Android Java bridge
    // ("java.lang.System" "exit" 0; a failure is logged) and quits the engine.
    static void ApplicationQuit();
    // Asks the Android side for its quit confirmation (the delegate's "AndroidExitGame").
    static void AndroidBackExitGame(std::string_view title, std::string_view content, std::string_view confirm,
                                    std::string_view cancel);

    // One record per recently pressed button. Belongs to the current engine: records
    // made under an engine that is gone are dropped on next use.
    static std::vector<CoolDownBtnItem>& m_checkCoolDownBtnList();

  private:
    static std::vector<CoolDownBtnItem> coolDownList_;
    static uint64_t coolDownSerial_;
};

}  // namespace Common::Utils
