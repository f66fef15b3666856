// Live objects built from object trees in the current engine: structure, fields,
// placement, then activation.
#include "engine/core/ObjectTree.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Resolves the references met while fields load. With sceneRefs off, a path starts below the first
// root; with it on, the first segment names a root, so trees built together can refer to each
// other.
struct TreeContext final : FieldLoadContext {
    std::vector<std::pair<std::string, GameObject*>> roots;  // name as written, object
    bool sceneRefs = false;

    Object* Resolve(const ObjectRef& ref) const override {
        if (!ref.fromPath) return ref.object;
        if (roots.empty()) return nullptr;
        std::string_view path = ref.path;
        if (!sceneRefs) {
            Transform* t = roots.front().second->transform()->Find(path);
            return t ? t->gameObject() : nullptr;
        }
        // "Hud/Bar/Fill" splits into first "Hud" and rest "Bar/Fill"; plain "Hud" has no slash, so
        // rest stays empty.
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (const auto& [name, go] : roots) {
            // When roots share a name the first one decides: if the rest of the path is not found
            // under it, later ones are not tried.
            if (name != first) continue;
            Transform* t = go->transform()->Find(rest);
            return t ? t->gameObject() : nullptr;
        }
        return nullptr;
    }
};

// Pairs a built object with the spec it came from, so that step 2 can load its fields. The spec
// pointers point into the caller's trees, which must stay unchanged during the build. Skipped
// components have no entry, so positions here can differ from those in the spec.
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

// Every tree has its full structure before any field loads, so a reference may point to an object
// that comes later. The result holds one root per spec, in the same order.
std::vector<GameObject*> Engine::BuildTrees(const std::vector<const ObjectSpec*>& specs, const TreeBuildOptions& options,
                                            bool sceneRefs) {
    TreeContext context;
    context.sceneRefs = sceneRefs;
    std::vector<Built> built;
    std::vector<GameObject*> roots;

    // 1. structure and components, inactive, without Awake
    auto build = [&](auto&& self, const ObjectSpec& spec, GameObject* parent) -> GameObject* {
        const auto kind = spec.rect ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain;
        // Only a root uses options.scene; a child takes its parent's scene.
        GameObject* go = NewObject(spec.name, kind, parent ? parent->scene_ : options.scene);
        go->tag_ = spec.tag;
        go->layer_ = spec.layer;
        // A layer name wins over the number; an unknown name gives layer 0 with a warning.
        if (!spec.layerName.empty()) {
            const int layer = LayerMask::NameToLayer(spec.layerName);
            if (layer < 0)
                Log::Format(LogLevel::Warning, "Object tree: unknown layer '{0}' on '{1}'", spec.layerName, spec.name);
            go->layer_ = layer < 0 ? 0 : layer;
        }
        go->activeInHierarchy_ = false;
        if (!parent) {
            // A root stays inactive whatever its spec says until step 4, which keeps everything
            // below it inactive while fields load. Children can therefore take their own flag at
            // once.
            go->activeSelf_ = false;
        } else {
            go->activeSelf_ = spec.active;
            // The parent link is set by hand here, so both sides must be written: parent_ on the
            // child and children_ on the parent.
            RemoveRoot(go->transform_);
            go->transform_->parent_ = parent->transform_;
            parent->transform_->children_.push_back(go->transform_);
        }
        Built entry{go, &spec, {}};
        for (const auto& cs : spec.components) {
            const ComponentType* type = ComponentTypes::Find(cs.type);
            if (!type || !type->create) {
                Log::Format(LogLevel::Warning, "Object tree: unknown component type '{0}' on '{1}', skipped", cs.type,
                            spec.name);
                continue;
            }
            std::unique_ptr<Component> c = type->create();
            if (c->isBehaviour_) static_cast<Behaviour*>(c.get())->enabled_ = cs.enabled;
            entry.components.emplace_back(go->Attach(std::move(c), false), &cs);
        }
        built.push_back(std::move(entry));
        // Runs after the push into built, which is what puts parents before their children in step
        // 2.
        for (const auto& child : spec.children) self(self, child, go);
        return go;
    };
    for (const ObjectSpec* spec : specs) {
        GameObject* root = build(build, *spec, nullptr);
        // Keeps the name without nameSuffix, so scene paths match the names written in the specs.
        context.roots.emplace_back(spec->name, root);
        roots.push_back(root);
    }

    // 2. fields, parents first
    for (const Built& b : built) {
        std::vector<std::string> unknown, failed;
        Transform* t = b.go->transform_;
        // The transform is not among b.components, so its fields are loaded separately, before
        // those of the components.
        if (const ComponentType* type = ComponentTypes::Of(*t)) {
            type->fields.LoadAll(*t, b.spec->transform, context, &unknown, &failed);
            ReportFields(type->name.c_str(), b.spec->name, unknown, failed);
        }
        for (const auto& [component, cs] : b.components) {
            const ComponentType* type = ComponentTypes::Of(*component);
            if (!type) continue;
            // The lists are shared by all components of the object; without clearing, one
            // component's problems would be reported again under the next.
            unknown.clear();
            failed.clear();
            type->fields.LoadAll(*component, cs->fields, context, &unknown, &failed);
            ReportFields(type->name.c_str(), b.spec->name, unknown, failed);
        }
    }

    // 3. placement and names
    for (size_t i = 0; i < roots.size(); ++i) {
        GameObject* root = roots[i];
        root->name_ += options.nameSuffix;
        if (options.parent) root->transform_->SetParent(options.parent, options.worldPositionStays);
    }

    // 4. activation
    for (size_t i = 0; i < roots.size(); ++i) {
        Handle<GameObject> h(roots[i]);
        if (!h) continue;
        // roots and specs run in parallel, so index i gives the flag held back in step 1.
        roots[i]->activeSelf_ = specs[i]->active;
        RefreshActive(roots[i]);
    }
    return roots;
}

GameObject* InstantiateTree(const ObjectSpec& spec, const TreeBuildOptions& options) {
    Engine* e = Engine::Current();
    if (!e) {
        Log::Error("InstantiateTree: there is no engine");
        return nullptr;
    }
    auto roots = e->BuildTrees({&spec}, options, false);
    return roots.empty() ? nullptr : roots.front();
}

// Builds all specs in one call with sceneRefs on, which lets a path in one tree reach another.
// InstantiateTree passes false, so its paths stay within its own tree.
std::vector<GameObject*> InstantiateTrees(const std::vector<ObjectSpec>& specs, Scene* scene) {
    Engine* e = Engine::Current();
    if (!e) {
        Log::Error("InstantiateTrees: there is no engine");
        return {};
    }
    std::vector<const ObjectSpec*> pointers;
    pointers.reserve(specs.size());
    for (const auto& s : specs) pointers.push_back(&s);
    TreeBuildOptions options;
    options.scene = scene;
    return e->BuildTrees(pointers, options, true);
}

}  // namespace engine
