#pragma once
// Object trees: the data form of a scene object with its transform, components
// (type name + field values) and children. Built-in templates, scene files and the
// content package's prefabs are all object trees in JSON; the format is described
// in docs/content-format.md ("Object trees").
//
//   auto tree = engine::ParseObjectTree(jsonText);      // base::Result<ObjectSpec>
//   if (tree) engine::InstantiateTree(*tree, parent);   // live objects, Awake/OnEnable run
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

struct ComponentSpec {
    std::string type;
    bool enabled = true;  // behaviours only
    Value fields = Value::MakeObject();
};

struct ObjectSpec {
    std::string name = "GameObject";
    bool active = true;
    std::string tag = "Untagged";
    int layer = 0;
    std::string layerName;                   // when the layer was given by name (resolved on build)
    bool rect = false;                       // a RectTransform ("rectTransform" in JSON)
    Value transform = Value::MakeObject();   // field values of the (Rect)Transform
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
};

struct SceneSpec {
    std::string name;
    std::vector<ObjectSpec> objects;
};

// Parsing. Malformed JSON or a wrongly shaped tree is an error; unknown component types
// and unknown fields are not (they are reported when the tree is instantiated).
base::Result<ObjectSpec> ParseObjectTree(std::string_view json);
base::Result<ObjectSpec> ObjectTreeFromValue(const Value& value);
// A scene file: {"name": "...", "objects": [ ...trees... ]}.
base::Result<SceneSpec> ParseSceneTree(std::string_view json);
base::Result<SceneSpec> SceneTreeFromValue(const Value& value);

Value ObjectTreeToValue(const ObjectSpec& spec);
std::string ObjectTreeToJson(const ObjectSpec& spec, bool pretty = true);
// The tree of a live object (declared fields of every component; references inside the
// tree written as paths, references outside it as null).
ObjectSpec CaptureObjectTree(const GameObject& root);

struct TreeBuildOptions {
    Transform* parent = nullptr;
    bool worldPositionStays = false;  // only with a parent: the tree's values are world values
    Scene* scene = nullptr;           // top-level objects go here (default: the active scene)
    std::string nameSuffix;           // appended to the root's name ("(Clone)" for instantiate)
};

// Builds live objects from a tree in the current engine. All objects and components are
// created and their fields set first; then Awake/OnEnable run for what is active, parent
// before children, components in order. Unknown component types are logged as warnings
// and skipped, as are unknown or unreadable fields and unresolved references.
GameObject* InstantiateTree(const ObjectSpec& spec, const TreeBuildOptions& options);
inline GameObject* InstantiateTree(const ObjectSpec& spec, Transform* parent = nullptr) {
    TreeBuildOptions o;
    o.parent = parent;
    return InstantiateTree(spec, o);
}
// Several top-level trees at once (a scene), resolving references across them: a
// reference path's first part names a top-level object.
std::vector<GameObject*> InstantiateTrees(const std::vector<ObjectSpec>& specs, Scene* scene);

}  // namespace engine
