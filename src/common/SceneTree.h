#pragma once
// Child search and parenting for scene objects, shared by every module that finds
// parts of a template by name (views, launcher, scene helper library).
//
//   Transform* bar = Common::Utils::FindTheChild(view, "SplashBar", true);
//   Common::Utils::AddChildToParent(notchFit, viewObject->transform(), false);
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Common::Utils {

// The transform at the relative path `childName` ("a/b/c") below `goParent`. When
// there is none and `recursively` is set, the same search is made from each direct
// child in order, depth first (a child's whole subtree before its next sibling), and
// the first hit is returned. Inactive objects are searched too. Null when nothing
// matches or `goParent` is absent.
engine::Transform* FindTheChild(const engine::Transform* goParent, std::string_view childName,
                                bool recursively);
engine::Transform* FindTheChild(const engine::GameObject* goParent, std::string_view childName,
                                bool recursively);
// The same search, returning the found object.
engine::GameObject* FindTheChildByGo(const engine::GameObject* goParent, std::string_view childName,
                                     bool recursively);
engine::GameObject* FindTheChildByGo(const engine::Transform* goParent, std::string_view childName,
                                     bool recursively);

// Puts `childTrs` under `parentTrs` (at the top level of the scene when `parentTrs` is
// absent). Without worldPositionStays the child's local position and Euler angles are
// first reset to zero and its local scale to one, and its local values are kept under
// the new parent; with it, its world placement is kept. Nothing happens without a child.
void AddChildToParent(engine::Transform* parentTrs, engine::Transform* childTrs, bool worldPositionStays);

}  // namespace Common::Utils
