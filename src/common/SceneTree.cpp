/*
 * Looks up transforms by relative path, with an optional descent through the whole subtree, and
 * moves a child under a new parent. The three other search functions all end in the Transform
 * overload of FindTheChild, so search order and null handling are settled there and the wrappers
 * only convert the argument or the result.
 */
#include "common/SceneTree.h"

#include <vector>

namespace Common::Utils {

engine::Transform* FindTheChild(const engine::Transform* goParent, std::string_view childName,
                                bool recursively) {
    if (!goParent) return nullptr;
    if (engine::Transform* hit = goParent->Find(childName)) return hit;
    if (!recursively) return nullptr;
    // Depth first without recursion, so a deep hierarchy cannot exhaust the stack: each
    // child tries the path itself, then its own children, before the next sibling.
    std::vector<const engine::Transform*> pending(goParent->children().rbegin(), goParent->children().rend());
    // The top of the stack is the back of the vector, hence the reversed pushes: for children A
    // and B it holds B, A. A is popped first and its own children land above B, so they are tried
    // before B.
    while (!pending.empty()) {
        const engine::Transform* t = pending.back();
        pending.pop_back();
        // Skipping here also leaves out the object's descendants, because its children are not
        // pushed.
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
