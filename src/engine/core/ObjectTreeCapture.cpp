// The object tree of a live object: its declared fields, with references inside the
// tree as paths.
#include "engine/core/ObjectTree.h"

#include <unordered_map>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// Live references inside the captured tree become paths; references outside it, null.
Value ToPaths(const Value& v, const std::unordered_map<const Object*, std::string>& paths) {
    switch (v.kind()) {
        case Value::Kind::Ref: {
            const ObjectRef* ref = v.AsRef();
            // Already a path, so there is no live object to look up.
            if (ref->fromPath) return v;
            auto it = paths.find(ref->object);
            if (it == paths.end()) return Value();
            ObjectRef out;
            out.path = it->second;
            out.fromPath = true;
            return Value(std::move(out));
        }
        case Value::Kind::Array: {
            Value out = Value::MakeArray();
            // References can sit at any depth inside arrays and objects, so each item is converted
            // in turn.
            for (const auto& item : v.AsArray()) out.Push(ToPaths(item, paths));
            return out;
        }
        case Value::Kind::Object: {
            Value out = Value::MakeObject();
            for (const auto& [key, item] : v.AsObject()) out.Set(key, ToPaths(item, paths));
            return out;
        }
        default: return v;
    }
}

// Maps each object and its components to the object's path below the root. The root has the empty
// path, its child "Panel" has "Panel", and that child's "Icon" has "Panel/Icon". The root's name
// is left out, which matches how TreeContext looks up paths when sceneRefs is off.
void CollectPaths(const GameObject& go, const std::string& path, std::unordered_map<const Object*, std::string>& out) {
    out[&go] = path;
    for (size_t i = 0; i < go.componentCount(); ++i) out[go.componentAt(i)] = path;
    for (const Transform* child : go.transform()->children()) {
        const std::string& name = child->gameObject()->name();
        CollectPaths(*child->gameObject(), path.empty() ? name : path + "/" + name, out);
    }
}

// Turns one object and its descendants into specs. The paths map must already cover the whole
// tree.
ObjectSpec Capture(const GameObject& go, const std::unordered_map<const Object*, std::string>& paths) {
    ObjectSpec spec;
    spec.name = go.name();
    // Takes the object's own flag, so a child that is off only because of its parent is still
    // captured as active.
    spec.active = go.activeSelf();
    spec.tag = go.tag();
    spec.layer = go.layer();
    spec.rect = go.transform()->IsRect();
    if (const ComponentType* t = ComponentTypes::Of(*go.transform()))
        spec.transform = ToPaths(t->fields.SaveAll(*go.transform()), paths);
    // Starts at 1 because the transform was saved above into spec.transform.
    for (size_t i = 1; i < go.componentCount(); ++i) {
        const Component* c = go.componentAt(i);
        const ComponentType* type = ComponentTypes::Of(*c);
        // A component without a registered type is left out of the spec.
        if (!type) continue;
        ComponentSpec cs;
        cs.type = type->name;
        // Only behaviours carry an enabled flag; other components keep the default of
        // ComponentSpec.
        if (c->IsBehaviour()) cs.enabled = static_cast<const Behaviour*>(c)->enabled();
        cs.fields = ToPaths(type->fields.SaveAll(*c), paths);
        spec.components.push_back(std::move(cs));
    }
    for (const Transform* child : go.transform()->children()) spec.children.push_back(Capture(*child->gameObject(), paths));
    return spec;
}
}  // namespace

// Needs two passes: a field may refer to an object further on in the tree, so all paths must be
// known before the first field is converted.
ObjectSpec CaptureObjectTree(const GameObject& root) {
    std::unordered_map<const Object*, std::string> paths;
    CollectPaths(root, "", paths);
    return Capture(root, paths);
}

}  // namespace engine
