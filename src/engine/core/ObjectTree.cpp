/*
 * Moves object trees between three forms: JSON text, plain specs and live objects. Reading checks
 * the JSON strictly and fails at the first bad key or value, with an error that says where it
 * sits; writing leaves out values that match the defaults it tests for. Capturing walks a live
 * tree twice, first to give objects paths and then to save fields with references turned into
 * those paths. Building goes the other way in four ordered passes, and there a bad component,
 * field or layer name costs a log warning, not the tree.
 */
#include "engine/core/ObjectTree.h"

#include <unordered_map>

#include "base/Strings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Keys such as "$note" or "_comment" are accepted and dropped. An empty key is not ignored, so it
// is reported as unknown.
bool IgnoredKey(std::string_view key) { return !key.empty() && (key.front() == '$' || key.front() == '_'); }

// Appends one component to the object, or merges it into the object's transform when the type is a
// transform. The object is left alone until the whole component has been read without error.
base::Status ReadComponent(const Value& v, const std::string& where, ObjectSpec& object) {
    if (!v.IsObject()) return base::Fail(where + ": a component must be an object");
    ComponentSpec spec;
    bool hasType = false;
    for (const auto& [key, item] : v.AsObject()) {
        if (key == "type") {
            if (!item.IsString() || item.AsString().empty())
                return base::Fail(where + ": \"type\" must be a non-empty string");
            spec.type = item.AsString();
            hasType = true;
        } else if (key == "enabled") {
            if (!item.IsBool()) return base::Fail(where + ": \"enabled\" must be true or false");
            spec.enabled = item.AsBool();
        } else if (key == "fields") {
            if (!item.IsObject()) return base::Fail(where + ": \"fields\" must be an object");
            spec.fields = item;
        } else if (!IgnoredKey(key)) {
            return base::Fail(where + ": unknown key \"" + key + "\" in a component");
        }
    }
    // Checked after the loop because "type" may stand anywhere among the keys.
    if (!hasType) return base::Fail(where + ": a component needs a \"type\"");
    if (spec.type == "Transform" || spec.type == "RectTransform") {
        // the transform given as a component: its fields go to the object's transform
        if (spec.type == "RectTransform") object.rect = true;
        // Set field by field, so fields already read from a "transform" key under other names
        // stay. No entry goes into components, and "enabled" has no effect here.
        for (const auto& [key, item] : spec.fields.AsObject()) object.transform.Set(key, item);
        return base::Ok();
    }
    object.components.push_back(std::move(spec));
    return base::Ok();
}

// Fills the spec from one JSON object and calls itself for children, extending the location as it
// goes: the second component of the first child is reported as "tree/0.components[1]". No key is
// required, so an absent one leaves the spec's default. On failure the spec may be half filled,
// and the callers discard it.
base::Status ReadObject(const Value& v, const std::string& where, ObjectSpec& out) {
    if (!v.IsObject()) return base::Fail(where + ": an object tree must be a JSON object");
    for (const auto& [key, item] : v.AsObject()) {
        if (key == "name") {
            if (!item.IsString()) return base::Fail(where + ": \"name\" must be a string");
            out.name = item.AsString();
        } else if (key == "active") {
            if (!item.IsBool()) return base::Fail(where + ": \"active\" must be true or false");
            out.active = item.AsBool();
        } else if (key == "tag") {
            if (!item.IsString()) return base::Fail(where + ": \"tag\" must be a string");
            out.tag = item.AsString();
        } else if (key == "layer") {
            if (item.IsString()) {
                // The name is kept as text and looked up when the tree is built, so an unknown
                // layer name does not fail the parse.
                out.layerName = item.AsString();
            } else if (item.IsInt() && item.AsInt() >= 0 && item.AsInt() < 32) {
                out.layer = static_cast<int>(item.AsInt());
            } else {
                return base::Fail(where + ": \"layer\" must be a layer name or a number from 0 to 31");
            }
        } else if (key == "transform" || key == "rectTransform") {
            if (!item.IsObject()) return base::Fail(where + ": \"" + key + "\" must be an object");
            // Both spellings fill the same transform value. The rect flag is raised by
            // "rectTransform" and never lowered by a plain "transform" in the same object.
            if (key == "rectTransform") out.rect = true;
            for (const auto& [field, value] : item.AsObject()) out.transform.Set(field, value);
        } else if (key == "components") {
            if (!item.IsArray()) return base::Fail(where + ": \"components\" must be an array");
            for (size_t i = 0; i < item.AsArray().size(); ++i) {
                auto status = ReadComponent(item.AsArray()[i], where + ".components[" + std::to_string(i) + "]", out);
                if (!status) return status;
            }
        } else if (key == "children") {
            if (!item.IsArray()) return base::Fail(where + ": \"children\" must be an array");
            for (size_t i = 0; i < item.AsArray().size(); ++i) {
                ObjectSpec child;
                // Children are located by index, not name, since names may be missing or repeated.
                auto status = ReadObject(item.AsArray()[i], where + "/" + std::to_string(i), child);
                if (!status) return status;
                out.children.push_back(std::move(child));
            }
        } else if (!IgnoredKey(key)) {
            return base::Fail(where + ": unknown key \"" + key + "\"");
        }
    }
    return base::Ok();
}

}  // namespace

base::Result<ObjectSpec> ObjectTreeFromValue(const Value& value) {
    ObjectSpec spec;
    // "tree" is the starting point of the location in error messages; scene files start from
    // "scene/" and the root's index instead.
    if (auto status = ReadObject(value, "tree", spec); !status) return base::Fail(status.error());
    return spec;
}

base::Result<ObjectSpec> ParseObjectTree(std::string_view json) {
    auto value = Value::ParseJson(json);
    if (!value) return base::Fail(value.error());
    return ObjectTreeFromValue(*value);
}

// Reads a scene file as a name plus a list of root objects. The first root that fails makes the
// whole scene fail, so a caller never gets a partial scene.
base::Result<SceneSpec> SceneTreeFromValue(const Value& value) {
    if (!value.IsObject()) return base::Fail("scene: a scene file must be a JSON object");
    SceneSpec scene;
    for (const auto& [key, item] : value.AsObject()) {
        if (key == "name") {
            if (!item.IsString()) return base::Fail("scene: \"name\" must be a string");
            scene.name = item.AsString();
        } else if (key == "objects") {
            if (!item.IsArray()) return base::Fail("scene: \"objects\" must be an array");
            for (size_t i = 0; i < item.AsArray().size(); ++i) {
                ObjectSpec object;
                auto status = ReadObject(item.AsArray()[i], "scene/" + std::to_string(i), object);
                if (!status) return base::Fail(status.error());
                scene.objects.push_back(std::move(object));
            }
        } else if (!IgnoredKey(key)) {
            return base::Fail("scene: unknown key \"" + key + "\"");
        }
    }
    return scene;
}

base::Result<SceneSpec> ParseSceneTree(std::string_view json) {
    auto value = Value::ParseJson(json);
    if (!value) return base::Fail(value.error());
    return SceneTreeFromValue(*value);
}

// The reverse of ReadObject. The name is written in any case; the other keys appear when they
// differ from the value tested here, which keeps the output of a plain object short.
Value ObjectTreeToValue(const ObjectSpec& spec) {
    Value out = Value::MakeObject();
    out.Set("name", spec.name);
    if (!spec.active) out.Set("active", false);
    if (spec.tag != "Untagged") out.Set("tag", spec.tag);
    // A layer name takes precedence over the number, because both share the one "layer" key.
    if (!spec.layerName.empty())
        out.Set("layer", spec.layerName);
    else if (spec.layer != 0)
        out.Set("layer", spec.layer);
    // A rect object with no fields still gets an empty "rectTransform", otherwise reading it back
    // would produce a plain transform.
    if (spec.transform.size() > 0 || spec.rect) out.Set(spec.rect ? "rectTransform" : "transform", spec.transform);
    if (!spec.components.empty()) {
        Value list = Value::MakeArray();
        for (const auto& c : spec.components) {
            Value item = Value::MakeObject();
            item.Set("type", c.type);
            if (!c.enabled) item.Set("enabled", false);
            if (c.fields.size() > 0) item.Set("fields", c.fields);
            list.Push(std::move(item));
        }
        out.Set("components", std::move(list));
    }
    if (!spec.children.empty()) {
        Value list = Value::MakeArray();
        for (const auto& child : spec.children) list.Push(ObjectTreeToValue(child));
        out.Set("children", std::move(list));
    }
    return out;
}

std::string ObjectTreeToJson(const ObjectSpec& spec, bool pretty) { return ObjectTreeToValue(spec).ToJson(pretty); }

namespace {
// Live references inside the captured tree become paths; references outside it, null.
Value ToPaths(const Value& v, const std::unordered_map<const Object*, std::string>& paths) {
    // Arrays and objects are rebuilt item by item so that references nested inside them are
    // converted too; other kinds are returned unchanged.
    switch (v.kind()) {
        case Value::Kind::Ref: {
            const ObjectRef* ref = v.AsRef();
            // The reference already holds a path, so there is no live object to look up.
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

// Maps each object and its components to a path relative to the captured root. The root gets "",
// its child Panel gets "Panel", and a Label below that gets "Panel/Label".
void CollectPaths(const GameObject& go, const std::string& path, std::unordered_map<const Object*, std::string>& out) {
    out[&go] = path;
    // A component shares its object's path, so a reference to a component is saved as a path to
    // the object that carries it.
    for (size_t i = 0; i < go.componentCount(); ++i) out[go.componentAt(i)] = path;
    for (const Transform* child : go.transform()->children()) {
        const std::string& name = child->gameObject()->name();
        CollectPaths(*child->gameObject(), path.empty() ? name : path + "/" + name, out);
    }
}

// Copies one live object and its descendants into a spec. The layer is stored as a number and
// layerName is not filled in.
ObjectSpec Capture(const GameObject& go, const std::unordered_map<const Object*, std::string>& paths) {
    ObjectSpec spec;
    spec.name = go.name();
    spec.active = go.activeSelf();
    spec.tag = go.tag();
    spec.layer = go.layer();
    spec.rect = go.transform()->IsRect();
    if (const ComponentType* t = ComponentTypes::Of(*go.transform()))
        spec.transform = ToPaths(t->fields.SaveAll(*go.transform()), paths);
    // Starts at 1 because the transform has already been saved into spec.transform above.
    for (size_t i = 1; i < go.componentCount(); ++i) {
        const Component* c = go.componentAt(i);
        const ComponentType* type = ComponentTypes::Of(*c);
        // A component without a registered type has no field list to save from, so it is left out
        // of the spec.
        if (!type) continue;
        ComponentSpec cs;
        cs.type = type->name;
        // The enabled flag exists on behaviours; for other components the spec keeps its default.
        if (c->IsBehaviour()) cs.enabled = static_cast<const Behaviour*>(c)->enabled();
        cs.fields = ToPaths(type->fields.SaveAll(*c), paths);
        spec.components.push_back(std::move(cs));
    }
    for (const Transform* child : go.transform()->children()) spec.children.push_back(Capture(*child->gameObject(), paths));
    return spec;
}
}  // namespace

ObjectSpec CaptureObjectTree(const GameObject& root) {
    std::unordered_map<const Object*, std::string> paths;
    // Paths for the whole tree must be ready before the first field is saved, since a field may
    // refer to a sibling or child that Capture has not reached yet.
    CollectPaths(root, "", paths);
    return Capture(root, paths);
}

// ---- building live objects -----------------------------------------------------------

namespace {
// Turns saved references into objects while fields load. With sceneRefs off, a path starts below
// the single root; with it on, the first part of the path names one of the roots.
struct TreeContext final : FieldLoadContext {
    std::vector<std::pair<std::string, GameObject*>> roots;  // name as written, object
    bool sceneRefs = false;

    Object* Resolve(const ObjectRef& ref) const override {
        // A reference that already carries an object is passed through without a search.
        if (!ref.fromPath) return ref.object;
        if (roots.empty()) return nullptr;
        std::string_view path = ref.path;
        if (!sceneRefs) {
            Transform* t = roots.front().second->transform()->Find(path);
            return t ? t->gameObject() : nullptr;
        }
        // "Canvas/Panel/Label" splits into first "Canvas" and rest "Panel/Label". Without a slash,
        // substr(0, npos) takes the whole path as first and rest is empty.
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (const auto& [name, go] : roots) {
            // The first root with a matching name decides the result: if the rest is not found
            // below it, later roots of the same name are not tried.
            if (name != first) continue;
            Transform* t = go->transform()->Find(rest);
            return t ? t->gameObject() : nullptr;
        }
        return nullptr;
    }
};

// Pairs a new object with the spec it came from, so that fields can be loaded in a later pass. The
// spec pointers are borrowed from the caller, whose specs must stay in place until BuildTrees
// returns.
struct Built {
    GameObject* go;
    const ObjectSpec* spec;
    std::vector<std::pair<Component*, const ComponentSpec*>> components;
};

void ReportFields(const char* typeName, const std::string& objectName, const std::vector<std::string>& unknown,
                  const std::vector<std::string>& failed) {
    for (const auto& f : unknown)
        Log::Format(LogLevel::Warning, "Object tree: {0} on '{1}' has no field '{2}'", typeName, objectName, f);
    for (const auto& f : failed)
        Log::Format(LogLevel::Warning, "Object tree: field {0}.{1} on '{2}' could not be read", typeName, f,
                    objectName);
}
}  // namespace

// Builds one root per spec and returns them in the order of the specs. Structure comes first for
// all trees because a field may refer to an object in any of them; activation comes last so that
// no object is switched on before the fields of the others are loaded.
std::vector<GameObject*> Engine::BuildTrees(const std::vector<const ObjectSpec*>& specs, const TreeBuildOptions& options,
                                            bool sceneRefs) {
    TreeContext context;
    context.sceneRefs = sceneRefs;
    std::vector<Built> built;
    std::vector<GameObject*> roots;

    // 1. structure and components, inactive, without Awake
    auto build = [&](auto&& self, const ObjectSpec& spec, GameObject* parent) -> GameObject* {
        const auto kind = spec.rect ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain;
        // A child goes into its parent's scene; options.scene applies to roots.
        GameObject* go = NewObject(spec.name, kind, parent ? parent->scene_ : options.scene);
        go->tag_ = spec.tag;
        go->layer_ = spec.layer;
        if (!spec.layerName.empty()) {
            const int layer = LayerMask::NameToLayer(spec.layerName);
            if (layer < 0)
                Log::Format(LogLevel::Warning, "Object tree: unknown layer '{0}' on '{1}'", spec.layerName, spec.name);
            // An unknown layer name falls back to layer 0 after the warning.
            go->layer_ = layer < 0 ? 0 : layer;
        }
        go->activeInHierarchy_ = false;
        if (!parent) {
            // The root is held inactive whatever its spec says, which keeps the whole tree off
            // during building. Children can take their own flag at once, because an inactive
            // parent still holds them back.
            go->activeSelf_ = false;
        } else {
            go->activeSelf_ = spec.active;
            // The child is taken off the root list and then linked in both directions: its parent
            // pointer and the parent's child list have to agree.
            RemoveRoot(go->transform_);
            go->transform_->parent_ = parent->transform_;
            parent->transform_->children_.push_back(go->transform_);
        }
        Built entry{go, &spec, {}};
        for (const auto& cs : spec.components) {
            const ComponentType* type = ComponentTypes::Find(cs.type);
            // A type that is unknown or has no create function is skipped, while the object and
            // its other components are still built.
            if (!type || !type->create) {
                Log::Format(LogLevel::Warning, "Object tree: unknown component type '{0}' on '{1}', skipped", cs.type,
                            spec.name);
                continue;
            }
            std::unique_ptr<Component> c = type->create();
            // Set before the component is attached, so it joins the object with the enabled state
            // from its spec.
            if (c->isBehaviour_) static_cast<Behaviour*>(c.get())->enabled_ = cs.enabled;
            // Ownership moves to the object; the entry keeps the plain pointer next to its spec
            // for the field pass.
            entry.components.emplace_back(go->Attach(std::move(c), false), &cs);
        }
        // Stored before the children are visited, which gives the parents-first order that the
        // field pass relies on.
        built.push_back(std::move(entry));
        // A lambda cannot call itself by name, so it receives itself as the self argument.
        for (const auto& child : spec.children) self(self, child, go);
        return go;
    };
    for (const ObjectSpec* spec : specs) {
        GameObject* root = build(build, *spec, nullptr);
        // The spec's name is stored for path lookups, and the list is complete before the first
        // reference is resolved.
        context.roots.emplace_back(spec->name, root);
        roots.push_back(root);
    }

    // 2. fields, parents first
    for (const Built& b : built) {
        std::vector<std::string> unknown, failed;
        Transform* t = b.go->transform_;
        if (const ComponentType* type = ComponentTypes::Of(*t)) {
            // Unknown and unreadable fields are collected and logged as warnings, and the build
            // goes on.
            type->fields.LoadAll(*t, b.spec->transform, context, &unknown, &failed);
            ReportFields(type->name.c_str(), b.spec->name, unknown, failed);
        }
        for (const auto& [component, cs] : b.components) {
            const ComponentType* type = ComponentTypes::Of(*component);
            if (!type) continue;
            // The two lists are shared by the components of an object, so they are emptied to
            // avoid reporting one component's fields under the next.
            unknown.clear();
            failed.clear();
            type->fields.LoadAll(*component, cs->fields, context, &unknown, &failed);
            ReportFields(type->name.c_str(), b.spec->name, unknown, failed);
        }
    }

    // 3. placement and names
    for (size_t i = 0; i < roots.size(); ++i) {
        GameObject* root = roots[i];
        // Only roots get the suffix. With " (Clone)", root "Door" becomes "Door (Clone)" and its
        // children keep their names.
        root->name_ += options.nameSuffix;
        // Done after the transform fields are loaded, because worldPositionStays can only preserve
        // a position that is already set.
        if (options.parent) root->transform_->SetParent(options.parent, options.worldPositionStays);
    }

    // 4. activation
    for (size_t i = 0; i < roots.size(); ++i) {
        Handle<GameObject> h(roots[i]);
        if (!h) continue;
        // roots[i] and specs[i] belong together by index. This puts back the root's own flag, held
        // false since the first pass, before the active state is refreshed.
        roots[i]->activeSelf_ = specs[i]->active;
        RefreshActive(roots[i]);
    }
    return roots;
}

// Builds a single tree, with reference paths taken relative to its root, the form
// CaptureObjectTree writes. Returns null when no engine is current.
GameObject* InstantiateTree(const ObjectSpec& spec, const TreeBuildOptions& options) {
    Engine* e = Engine::Current();
    if (!e) {
        Log::Error("InstantiateTree: there is no engine");
        return nullptr;
    }
    auto roots = e->BuildTrees({&spec}, options, false);
    return roots.empty() ? nullptr : roots.front();
}

// Builds several roots in one call so that they can refer to each other. Paths here begin with a
// root's name, even if just one spec is given.
std::vector<GameObject*> InstantiateTrees(const std::vector<ObjectSpec>& specs, Scene* scene) {
    Engine* e = Engine::Current();
    if (!e) {
        Log::Error("InstantiateTrees: there is no engine");
        return {};
    }
    // These point into the caller's vector, which is not changed during the call, so nothing is
    // copied.
    std::vector<const ObjectSpec*> pointers;
    pointers.reserve(specs.size());
    for (const auto& s : specs) pointers.push_back(&s);
    TreeBuildOptions options;
    options.scene = scene;
    return e->BuildTrees(pointers, options, true);
}

}  // namespace engine
