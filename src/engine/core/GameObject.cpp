/*
 * Builds game objects, finds them by name, path or tag, attaches components and copies whole
 * trees. New objects come from Engine::NewObject, which registers them as scene roots before they
 * are linked under a parent. Slot 0 of components_ holds the transform that transform_ points at,
 * and both the conversion to a rect transform and the copying code rely on that. Attaching wires a
 * component to its object before Awake can run. Copying goes through structure, fields, placement
 * and activation in that order, so Awake meets a tree whose fields and references are already
 * filled in.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <unordered_map>

#include "base/Strings.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"

namespace engine {

// Builds only the object and its transform; NewObject fills in the registry slot, scene and active
// state afterwards.
GameObject::GameObject(Key, Engine* engine, std::string_view name, TransformKind kind) : engine_(engine), name_(name) {
    std::unique_ptr<Transform> t;
    if (kind == TransformKind::Rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->RecordDynamicType();
    transform_ = t.get();
    components_.push_back(std::move(t));
    RecordDynamicType();  // the class is final: its dynamic type is known here already
}

GameObject::~GameObject() {
    // Components go in reverse order of addition; the transform last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string_view name, Transform* parent, TransformKind kind) {
    Engine* e = Engine::Current();
    if (!e) {
        Log::Error("GameObject::Create: there is no engine");
        return nullptr;
    }
    // The object starts out in its parent's scene; without a parent, the null scene makes
    // NewObject choose the active one.
    GameObject* go = e->NewObject(name, kind, parent ? parent->gameObject()->scene_ : nullptr);
    if (parent) go->transform_->SetParent(parent, false);
    return go;
}

namespace {
// Held in an EngineLocal, so the count starts again at 0 under a new engine and two counts compare
// only within one engine.
uint64_t& TagChangeCounter() {
    static EngineLocal<uint64_t> count;
    return count.get();
}
}  // namespace

void GameObject::SetTag(std::string_view tag) {
    tag_ = tag;
    // Counts calls, not differences: setting the same tag again raises it too.
    ++TagChangeCounter();
}

namespace {
// Without a slash the name matches at any depth. With one, the first part must name a top-level
// object and the rest is looked up below it: "/Room/Door/Knob" splits into "Room" and "Door/Knob".
GameObject* FindImpl(std::string_view nameOrPath, bool includeInactive) {
    if (nameOrPath.empty()) return nullptr;
    GameObject* found = nullptr;
    std::string_view path = nameOrPath;
    if (path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        detail::ForEachGameObject(includeInactive, [&](GameObject* go) {
            if (go->name() == path) found = go;
            // Returning false ends the walk, so the first match in scene order wins.
            return found == nullptr;
        });
        return found;
    }
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = path.substr(slash + 1);
    detail::ForEachGameObject(includeInactive, [&](GameObject* go) {
        if (go->transform()->parent() != nullptr) return true;  // top-level objects only
        if (go->name() != first) return true;
        // Top-level objects may share a name, so when this one has no such descendant the walk
        // goes on to the next.
        if (Transform* t = go->transform()->Find(rest)) {
            GameObject* candidate = t->gameObject();
            // The walk vetted only the top-level object; the descendant found below it needs its
            // own test for activity and pending destruction.
            if ((includeInactive || candidate->activeInHierarchy()) && !candidate->IsDestroyPending()) found = candidate;
        }
        return found == nullptr;
    });
    return found;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) { return FindImpl(nameOrPath, false); }

GameObject* GameObject::FindIncludingInactive(std::string_view nameOrPath) { return FindImpl(nameOrPath, true); }

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    detail::ForEachGameObject(false, [&](GameObject* go) {
        if (go->tag_ == tag) found = go;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    detail::ForEachGameObject(false, [&](GameObject* go) {
        if (go->tag_ == tag) out.push_back(go);
        return true;
    });
    return out;
}

// Changes only the object's own switch. Under an inactive parent RefreshActive finds
// activeInHierarchy_ still false, so no callbacks run until the parent is activated.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_->RefreshActive(this);
}

// Takes ownership and returns a plain pointer to the component. With `awaken` false, as in
// CloneObject, Awake is left to a later RefreshActive.
Component* GameObject::Attach(std::unique_ptr<Component> component, bool awaken) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    // A component added to a tree already marked for destruction must carry the same mark as the
    // rest.
    raw->objectDestroyPending_ = treeDestroyPending_;
    raw->RecordDynamicType();
    components_.push_back(std::move(component));
    // Comes last because Awake may use gameObject() or look up the new component; on an inactive
    // object it waits for activation.
    if (awaken && raw->isBehaviour_ && activeInHierarchy_) engine_->AwakeAndEnable(static_cast<Behaviour*>(raw));
    return raw;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const ComponentType* type = ComponentTypes::Find(typeName);
    if (!type) {
        Log::Format(LogLevel::Error, "AddComponent: unknown component type '{0}' (on '{1}')", typeName, name_);
        return nullptr;
    }
    // A type without a factory is not added as a new component: RectTransform converts the present
    // transform, and otherwise the existing transform is returned.
    if (!type->create) {
        if (type->type == std::type_index(typeid(RectTransform))) return MakeRect();
        return transform_;
    }
    return Attach(type->create(), true);
}

// The first match in components_ order wins, passing over components marked for destruction. An
// unknown type name gives null without the error that AddComponent logs.
Component* GameObject::GetComponent(std::string_view typeName) const {
    const ComponentType* type = ComponentTypes::Find(typeName);
    if (!type) return nullptr;
    for (const auto& c : components_)
        if (!c->destroyPending_ && type->isInstance(c.get())) return c.get();
    return nullptr;
}

// Swaps a plain transform for a rect one in place, keeping parent, children and sibling position.
// Raw pointers to the old transform dangle afterwards, so callers must fetch it again.
RectTransform* GameObject::MakeRect() {
    if (transform_->IsRect()) return static_cast<RectTransform*>(transform_);
    Transform* old = transform_;
    auto rect = std::make_unique<RectTransform>();
    RectTransform* rt = rect.get();
    rt->gameObject_ = this;
    rt->objectDestroyPending_ = treeDestroyPending_;
    rt->RecordDynamicType();
    rt->CopyLocalFrom(*old);
    // take over the old transform's place in the hierarchy
    rt->parent_ = old->parent_;
    if (old->parent_) {
        // Replacing the entry instead of erasing and appending keeps the object's index among its
        // siblings.
        auto& siblings = old->parent_->children_;
        std::replace(siblings.begin(), siblings.end(), old, static_cast<Transform*>(rt));
    } else if (scene_) {
        auto& roots = scene_->roots_;
        std::replace(roots.begin(), roots.end(), old, static_cast<Transform*>(rt));
    }
    rt->children_ = std::move(old->children_);
    old->children_.clear();
    old->parent_ = nullptr;
    // The children still point at the old transform, which is about to be freed.
    for (Transform* child : rt->children_) child->parent_ = rt;
    // Must precede the assignment to components_[0], which frees the old transform, so that
    // transform_ does not dangle in between.
    transform_ = rt;
    components_[0] = std::move(rect);  // the old transform goes; handles to it become empty
    // The local values were copied before the parent was linked, so the position is set once more
    // with the parent in place.
    rt->SetLocalPosition(rt->localPosition_);
    rt->MarkLayoutChanged();
    return rt;
}

// Disabled behaviours receive the message too, since only isBehaviour_ is tested. The targets are
// held as handles because a receiver may destroy another one.
bool GameObject::SendMessage(std::string_view method, std::string_view argument) {
    std::vector<Handle<Behaviour>> targets;
    for (const auto& c : components_)
        if (c->isBehaviour_) targets.emplace_back(static_cast<Behaviour*>(c.get()));
    bool handled = false;
    for (const auto& h : targets) {
        Behaviour* b = h.get();
        if (!b) continue;
        try {
            // OnMessage stands left of || so that it is called on each target; the other way
            // round, the first success would short-circuit the rest.
            handled = b->OnMessage(method, argument) || handled;
        } catch (const std::exception& e) {
            Log::Format(LogLevel::Exception, "SendMessage {0} to '{1}' threw: {2}", method, name_, e.what());
        } catch (...) {
            Log::Format(LogLevel::Exception, "SendMessage {0} to '{1}' threw an unknown exception", method, name_);
        }
    }
    return handled;
}

void Destroy(Object* object) {
    if (!object) return;
    if (Engine* e = Engine::Current()) e->MarkDestroy(object);
}

void DontDestroyOnLoad(GameObject* object) {
    Engine* e = Engine::Current();
    if (object && e) e->MakePersistent(object);
}

void Engine::MakePersistent(GameObject* object) {
    // Called on a child, this moves the whole tree, because scenes list only top-level objects.
    GameObject* root = object->transform()->root()->gameObject();
    Scene* target = dontDestroyScene_.get();
    if (root->scene_ == target) return;
    // RemoveRoot finds the list through the object's scene_, so it must run before
    // SetSceneRecursive overwrites that.
    RemoveRoot(root->transform_);
    SetSceneRecursive(root, target);
    AddRoot(target, root->transform_);
    root->dontDestroyOnLoad_ = true;
}

namespace detail {
uint64_t TagChanges() { return TagChangeCounter(); }
// Returns the largest size_t when the component has no object or is not in its list, so callers
// must test for that before indexing.
size_t ComponentIndex(const Component& component) {
    const GameObject* go = component.gameObject();
    for (size_t i = 0; go && i < go->componentCount(); ++i)
        if (go->componentAt(i) == &component) return i;
    return static_cast<size_t>(-1);
}
}  // namespace detail

namespace {
// Points references at the copy's objects; references outside the copied tree stay.
struct CopyContext final : FieldLoadContext {
    // Holds game objects, transforms and other components alike, as a reference may point at any
    // of them.
    std::unordered_map<const Object*, Object*> map;
    Object* Resolve(const ObjectRef& ref) const override {
        if (ref.fromPath || !ref.object) return nullptr;
        auto it = map.find(ref.object);
        return it != map.end() ? it->second : ref.object;
    }
};

// Copies by saving each declared field to a Value and loading it into the copy, so undeclared
// members keep their defaults. A field that fails is logged and the rest still go through.
void CopyFields(const Component& from, Component& to, const CopyContext& context) {
    const ComponentType* type = ComponentTypes::Of(from);
    if (!type) return;
    for (const auto& field : type->fields.fields()) {
        if (!field.load(to, field.save(from), context))
            Log::Format(LogLevel::Warning, "Instantiate: field '{0}.{1}' of '{2}' could not be copied", type->name,
                        field.name, from.name());
    }
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Engine* e = Engine::Current();
    if (!e) {
        Log::Error("Instantiate: there is no engine");
        return nullptr;
    }
    return e->CloneObject(original, parent, worldPositionStays);
}

GameObject* Engine::CloneObject(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Engine* e = this;
    if (original.engine_ != e) {
        Log::Error("Instantiate: the original does not belong to the current engine");
        return nullptr;
    }
    CopyContext context;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;

    // 1. the structure, inactive, without Awake
    auto build = [&](auto&& self, const GameObject& src, GameObject* copyParent) -> GameObject* {
        const auto kind = src.transform_->IsRect() ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain;
        GameObject* go = e->NewObject(src.name_, kind, copyParent ? copyParent->scene_ : nullptr);
        go->tag_ = src.tag_;
        go->layer_ = src.layer_;
        // NewObject sets this to true; clearing it keeps the copy asleep and lets RefreshActive
        // see a change in step 4.
        go->activeInHierarchy_ = false;
        if (!copyParent) {
            // With the root's own switch off, the whole copy stays inactive while fields are
            // loaded and it is placed.
            go->activeSelf_ = false;
        } else {
            go->activeSelf_ = src.activeSelf_;
            // NewObject listed the object as a scene root; it must leave that list before it is
            // linked as a child.
            e->RemoveRoot(go->transform_);
            go->transform_->parent_ = copyParent->transform_;
            copyParent->transform_->children_.push_back(go->transform_);
        }
        // The map is completed before fields are loaded, so a reference from the first child to
        // the last one already finds its copy.
        context.map[&src] = go;
        context.map[src.transform_] = go->transform_;
        pairs.emplace_back(&src, go);
        // Starts at 1 because NewObject has already made the transform in slot 0.
        for (size_t i = 1; i < src.components_.size(); ++i) {
            const Component* sc = src.components_[i].get();
            const ComponentType* type = ComponentTypes::Of(*sc);
            if (!type || !type->create) {
                Log::Format(LogLevel::Warning, "Instantiate: component {0} on '{1}' cannot be copied", sc->TypeName(),
                            src.name_);
                continue;
            }
            std::unique_ptr<Component> copy = type->create();
            // Written directly, so no enable or disable callback runs on the unfinished copy.
            if (sc->isBehaviour_)
                static_cast<Behaviour*>(copy.get())->enabled_ = static_cast<const Behaviour*>(sc)->enabled_;
            context.map[sc] = go->Attach(std::move(copy), false);
        }
        for (Transform* child : src.transform_->children_) self(self, *child->gameObject_, go);
        return go;
    };
    GameObject* root = build(build, original, nullptr);
    // Only the root is renamed: "Door" becomes "Door(Clone)" and its children keep their names.
    root->name_ += "(Clone)";

    // 2. the fields, parents first (a rect transform measures against its parent)
    for (const auto& [src, dst] : pairs) {
        CopyFields(*src->transform_, *dst->transform_, context);
        for (size_t i = 1; i < src->components_.size(); ++i) {
            // Components that could not be created have no entry in the map and are passed over.
            auto it = context.map.find(src->components_[i].get());
            if (it != context.map.end()) CopyFields(*src->components_[i], *static_cast<Component*>(it->second), context);
        }
    }

    // 3. placement
    Transform* rt = root->transform_;
    // Here the copied local values apply relative to the new parent. Otherwise the world placement
    // is restored first: with an original at local x 1 under an unrotated, unscaled parent at x
    // 10, the copy goes to world x 11, not 1.
    if (parent && !worldPositionStays) {
        rt->SetParent(parent, false);
    } else {
        rt->SetPosition(original.transform_->position());
        rt->SetRotation(original.transform_->rotation());
        if (parent) rt->SetParent(parent, true);
    }

    // 4. activation: Awake and OnEnable for what is active, parents first
    root->activeSelf_ = original.activeSelf_;
    // activeSelf_ was written directly, so the refresh has to be asked for. If the original is
    // switched off or the new parent is inactive, nothing changes and Awake waits.
    e->RefreshActive(root);
    return root;
}

}  // namespace engine
