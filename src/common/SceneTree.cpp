#include "common/SceneTree.h"

#include <utility>
#include <vector>

namespace Common::Utils {

namespace {

// A path of one plain name: no '/', and not ".", ".." or empty (those Find resolves itself).
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The first direct child of t named `name` that is not being destroyed.
engine::Transform* ChildNamed(const engine::Transform* t, std::string_view name) {
    for (engine::Transform* child : t->children()) {
        const std::string& n = child->gameObject()->name();
        if (n.size() == name.size() && n == name && !child->gameObject()->IsDestroyPending()) return child;
    }
    return nullptr;
}

// The recursive search for a plain name, in the same order as the general one (each
// object's children by name, then each child's subtree in turn), without a path walk
// per object. Subtrees being destroyed are walked but never answer: a candidate is
// checked for destruction (its own or an ancestor's) only when its name matches.
engine::Transform* FindNameBelow(const engine::Transform* root, std::string_view name) {
    if (engine::Transform* hit = ChildNamed(root, name)) return hit;
    std::vector<std::pair<const engine::Transform*, size_t>> frames;  // object, next child to enter
    frames.reserve(32);
    frames.emplace_back(root, 0);
    while (!frames.empty()) {
        auto& [t, next] = frames.back();
        const auto& children = t->children();
        if (next == children.size()) {
            frames.pop_back();
            continue;
        }
        const engine::Transform* child = children[next++];
        if (child->children().empty()) continue;  // a leaf has no children to match
        if (engine::Transform* hit = ChildNamed(child, name)) return hit;
        frames.emplace_back(child, 0);
    }
    return nullptr;
}

}  // namespace

engine::Transform* FindTheChild(const engine::Transform* goParent, std::string_view childName,
                                bool recursively) {
    if (!goParent) return nullptr;
    if (recursively && IsPlainName(childName)) return FindNameBelow(goParent, childName);
    if (engine::Transform* hit = goParent->Find(childName)) return hit;
    if (!recursively) return nullptr;
    // Depth first without recursion, so a deep hierarchy cannot exhaust the stack: each
    // child tries the path itself, then its own children, before the next sibling.
    std::vector<const engine::Transform*> pending(goParent->children().rbegin(), goParent->children().rend());
    while (!pending.empty()) {
        const engine::Transform* t = pending.back();
        pending.pop_back();
        if (t->gameObject()->IsDestroyPending()) continue;
        if (engine::Transform* hit = t->Find(childName)) return hit;
        pending.insert(pending.end(), t->children().rbegin(), t->children().rend());
    }
    return nullptr;
}

engine::Transform* FindTheChild(const engine::GameObject* goParent, std::string_view childName,
                                bool recursively) {
    return goParent ? FindTheChild(goParent->transform(), childName, recursively) : nullptr;
}

engine::GameObject* FindTheChildByGo(const engine::GameObject* goParent, std::string_view childName,
                                     bool recursively) {
    engine::Transform* t = FindTheChild(goParent, childName, recursively);
    return t ? t->gameObject() : nullptr;
}

engine::GameObject* FindTheChildByGo(const engine::Transform* goParent, std::string_view childName,
                                     bool recursively) {
    engine::Transform* t = FindTheChild(goParent, childName, recursively);
    return t ? t->gameObject() : nullptr;
}

void AddChildToParent(engine::Transform* parentTrs, engine::Transform* childTrs, bool worldPositionStays) {
    if (!childTrs) return;
    if (!worldPositionStays) {
        childTrs->SetLocalPosition(engine::Vector3::Zero());
        childTrs->SetLocalScale(engine::Vector3::One());
        childTrs->SetLocalEulerAngles(engine::Vector3::Zero());
    }
    childTrs->SetParent(parentTrs, worldPositionStays);
}

}  // namespace Common::Utils
