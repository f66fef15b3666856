// SceneHelper's rendering, material and layer operations (declared in SceneHelper.h).
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ComponentTypes.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "localisation/TextLocalization3D.h"
#include "scene/SceneHelper.h"

namespace Common::Utils {

using engine::GameObject;
using engine::MeshRenderer;
using engine::Transform;

namespace {

// Changes how scene objects are drawn: emission, visibility, layers, day and night tint, property
// blocks and the exchange of a character's skin. Subtree operations collect components below an
// object and change them in place. Hiding writes a rendering layer mask of 0, and
// IgnoreRendererByObject reads that mask back to carry one object's state over to another. The
// skin exchange does all its checks first, then builds the new renderer, and destroys the replaced
// object last.
constexpr const char* kEmissionKeyword = "_EMISSION";
constexpr const char* kBlockLayer = "block";
constexpr uint32_t kShownLayerMask = 1;

// The camera visibility relay ("ObjectCrossCamera") belongs to the UI module, above this
// one: it is reached through the registry of component types, by its declared field
// "isIgnore". False when the object has none (or the type is not registered).
bool SetRelayIgnore(GameObject* go, bool isIgnore) {
    engine::Component* relay = go->GetComponent("ObjectCrossCamera");
    if (!relay) return false;
    const engine::ComponentType* type = engine::ComponentTypes::Of(*relay);
    const auto* field = type ? type->fields.Find("isIgnore") : nullptr;
    // A relay whose field cannot be set is logged but still counts as present, so the caller goes
    // on to switch the mesh renderer.
    if (!field || !field->load(*relay, engine::Value(isIgnore), engine::FieldLoadContext{}))
        engine::Log::Error("IgnoreRenderer: the camera visibility relay has no field isIgnore");
    return true;
}

bool IsNamedLayer(int layer, const char* name) {
    const int named = engine::LayerMask::NameToLayer(name);
    // An undefined layer name gives a negative number, which must not count as a match.
    return named >= 0 && layer == named;
}

void CheckLayer(int layer) {
    if (layer < 0 || layer > 31)
        throw std::out_of_range("A game object can only be in one layer. The layer needs to be in the range [0...31], not " +
                                std::to_string(layer));
}

// The first object named `name` under `root` by FindTheChild's order (the direct
// children's paths first, then each child's subtree in turn), leaving out `skip`'s subtree.
Transform* FindNamedOutside(Transform* root, std::string_view name, const Transform* skip) {
    // All direct children are compared before any is entered. With children A and Skin, where A
    // holds another Skin, the direct child is returned although A comes first.
    for (Transform* child : root->children())
        if (child != skip && child->gameObject()->name() == name && !child->gameObject()->IsDestroyPending())
            return child;
    for (Transform* child : root->children()) {
        // A child waiting for destruction is not entered either, so nothing inside a dying subtree
        // is returned.
        if (child == skip || child->gameObject()->IsDestroyPending()) continue;
        if (Transform* hit = FindNamedOutside(child, name, skip)) return hit;
    }
    return nullptr;
}

}  // namespace

void SceneHelper::SetMeshRendererMaterial(MeshRenderer* mr, std::shared_ptr<engine::Material> material, int index) {
    if (!mr || !material || index < 0 || index >= mr->materialCount()) return;
    // This is a local copy; the replaced slot reaches the renderer only through SetMaterials.
    std::vector<std::shared_ptr<engine::Material>> mats = mr->materials();
    mats[static_cast<size_t>(index)] = std::move(material);
    mr->SetMaterials(std::move(mats));
}

void SceneHelper::TurnEmission(GameObject* root, bool turnOn) {
    if (root) TurnEmission(root->transform(), turnOn);
}

void SceneHelper::TurnEmission(Transform* root, bool turnOn) {
    if (!root) return;
    for (MeshRenderer* mr : root->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        // The keyword is switched on the shared material, so other renderers using that material
        // change as well.
        const std::shared_ptr<engine::Material> shared = mr->sharedMaterial();
        if (!shared) continue;
        if (turnOn)
            shared->EnableKeyword(kEmissionKeyword);
        else
            shared->DisableKeyword(kEmissionKeyword);
    }
}

void SceneHelper::IgnoreRenderer(GameObject* go, bool isIgnore) {
    if (!go) return;
    // Showing writes the fixed mask 1, not the mask the renderer had before it was hidden.
    const uint32_t mask = isIgnore ? 0 : kShownLayerMask;
    // Inactive objects must be included: hiding deactivates some of them, and the later call that
    // shows them could not reach them otherwise.
    for (Transform* t : go->GetComponentsInChildren<Transform>(true)) {
        GameObject* obj = t->gameObject();
        // Objects with 3D text are switched by their active state alone; the continue leaves their
        // renderer masks untouched.
        if (obj->GetComponent<Game::TextLocalization3D>()) {
            obj->SetActive(!isIgnore);
            continue;
        }
        auto* mr = obj->GetComponent<MeshRenderer>();
        if (mr) mr->renderingLayerMask = mask;
        // The relay call stands first so that it also runs on objects without a mesh renderer;
        // with the operands swapped it would be skipped there.
        if (SetRelayIgnore(obj, isIgnore) && mr) mr->SetEnabled(!isIgnore);
        if (auto* skin = obj->GetComponent<engine::SkinnedMeshRenderer>()) skin->renderingLayerMask = mask;
        if (auto* particles = obj->GetComponent<engine::ParticleSystemRenderer>()) particles->renderingLayerMask = mask;
        if (IsNamedLayer(obj->layer(), "Ignore Raycast") || IsNamedLayer(obj->layer(), "Ground")) obj->SetActive(!isIgnore);
    }
}

void SceneHelper::IgnoreRendererByObject(GameObject* go1, GameObject* go2) {
    if (!go1) return;
    // Only a mask of exactly 0 counts as hidden. Without a mesh renderer on go1 there is no state
    // to copy, and go2 stays as it is.
    if (auto* mr = go1->GetComponent<MeshRenderer>()) IgnoreRenderer(go2, mr->renderingLayerMask == 0);
}

void SceneHelper::ChangeLayer(GameObject* go, std::string_view targetLayer) {
    const int target = engine::LayerMask::NameToLayer(targetLayer);
    if (target < 0 || !go) return;
    const int block = engine::LayerMask::NameToLayer(kBlockLayer);
    auto change = [&](GameObject* obj) {
        // Objects on the block layer keep it. When that layer is not defined, block is negative
        // and nothing is exempt.
        if (block < 0 || obj->layer() != block) obj->SetLayer(target);
    };
    // The root is changed on its own because the query below covers active objects only and could
    // leave out an inactive root; the loop then skips it.
    change(go);
    for (Transform* t : go->GetComponentsInChildren<Transform>(false))
        if (t->gameObject() != go) change(t->gameObject());
}

void SceneHelper::SetSceneObjectLayerRecursively(GameObject* obj, int layer) {
    if (!obj) return;
    // Checked before the loop, so a bad number throws while the subtree is still unchanged.
    CheckLayer(layer);
    // Only descendants move, inactive ones included; unlike in ChangeLayer, the object passed in
    // keeps its own layer.
    for (Transform* t : obj->GetComponentsInChildren<Transform>(true))
        if (t->gameObject() != obj) t->gameObject()->SetLayer(layer);
}

GameObject* SceneHelper::ChangeSkinnedMeshAndBones(GameObject* parentGo, GameObject* targetMesh) {
    if (!parentGo || !targetMesh) return nullptr;
    Transform* sourceSkin = targetMesh->transform()->Find("Skin");
    // The skin has to be a direct child of targetMesh; one found deeper is refused.
    if (!sourceSkin || sourceSkin->parent() != targetMesh->transform()) return nullptr;
    auto* source = sourceSkin->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    if (!source) return nullptr;
    // Everything is checked before anything is destroyed, so a refusal changes nothing.
    Transform* hips = parentGo->transform()->Find("mixamorig:Hips");
    if (!hips) {
        engine::Log::Format(engine::LogLevel::Error, "ChangeSkinnedMeshAndBones: '{0}' has no mixamorig:Hips",
                            parentGo->name());
        return nullptr;
    }
    // targetMesh is destroyed at the end, which would take a rig inside it along.
    if (parentGo->transform()->IsChildOf(targetMesh->transform())) {
        engine::Log::Error("ChangeSkinnedMeshAndBones: the rig lies inside the object that is replaced");
        return nullptr;
    }

    // Bones by name: the first active transform of that name under the hips.
    std::unordered_map<std::string, Transform*> rig;
    for (Transform* t : hips->gameObject()->GetComponentsInChildren<Transform>(false))
        rig.try_emplace(t->gameObject()->name(), t);
    std::vector<engine::Handle<Transform>> bones;
    for (const auto& bone : source->bones) {
        const Transform* b = bone.get();
        if (!b) continue;
        if (auto it = rig.find(b->gameObject()->name()); it != rig.end()) bones.emplace_back(it->second);
    }
    // These copies share ownership, so the new renderer keeps its materials and mesh after
    // targetMesh and its skin are destroyed.
    std::vector<std::shared_ptr<engine::Material>> materials = source->sharedMaterials();
    std::shared_ptr<engine::Mesh> mesh = source->sharedMesh;

    // The old skin is looked for outside the object being replaced (its own "Skin" goes with it).
    if (Transform* old = FindNamedOutside(parentGo->transform(), "Skin", targetMesh->transform()))
        engine::Destroy(old->gameObject());
    GameObject* skin = GameObject::Create("Skin", parentGo->transform());
    auto* renderer = skin->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->bones = std::move(bones);
    renderer->SetSharedMaterials(std::move(materials));
    renderer->sharedMesh = std::move(mesh);
    engine::Destroy(targetMesh);
    return skin;
}

void SceneHelper::ChangeActorDayOrNightMatColor(GameObject* actorGo, bool isDay) {
    if (!actorGo) return;
    // Day is plain white, and night is a dim blue of about 0.35, 0.50, 0.65. Alpha is 1 in both
    // cases.
    const engine::Color color = isDay ? engine::Color{1, 1, 1, 1}
                                      : engine::Color{90.0f / 255.0f, 128.0f / 255.0f, 166.0f / 255.0f, 1};
    for (MeshRenderer* mr : actorGo->GetComponentsInChildren<MeshRenderer>(false)) {
        // The match is case-sensitive: a name containing "shadow" keeps its colour, while "Shadow"
        // is tinted.
        if (mr->gameObject()->name().find("shadow") != std::string::npos) continue;
        for (const auto& m : mr->materials())
            if (m && m->HasProperty("_BaseColor")) m->SetColor("_BaseColor", color);
    }
    for (auto* skin : actorGo->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
        for (const auto& m : skin->materials()) {
            if (!m) continue;
            if (m->HasProperty("_BaseColor")) m->SetColor("_BaseColor", color);
            if (m->HasProperty("Time")) m->SetFloat("Time", isDay ? 0.0f : 1.0f);
        }
    }
}

engine::MaterialPropertyBlock& SceneHelper::_materialPropertyBlock() {
    static engine::EngineLocal<engine::MaterialPropertyBlock> block;
    return block.get();
}

engine::MaterialPropertyBlock* SceneHelper::SetBlockToMaterial(engine::Renderer* renderer, bool add) {
    if (!renderer) return nullptr;
    if (!add) {
        renderer->ClearPropertyBlock();
        return nullptr;
    }
    engine::MaterialPropertyBlock& shared = _materialPropertyBlock();
    renderer->SetPropertyBlock(shared);
    // The pointer leads to the one shared block, not to one made for this renderer, so a later
    // call hands out the same object.
    return &shared;
}

engine::Color SceneHelper::GetColor(std::string_view color, float alpha) {
    engine::Color parsed = engine::Color::Black();
    // Black is set again on failure, so the fallback does not depend on what the parser left in
    // the variable.
    if (!engine::Color::TryParseHtml(color, parsed)) parsed = engine::Color::Black();
    // The argument replaces any alpha given in the colour text.
    parsed.a = alpha;
    return parsed;
}

}  // namespace Common::Utils
