#pragma once
// Copies of loaded engine objects: an instance of a template, a copy of a
// scene object. Shared by the load records, the routines and the legacy
// instantiate operations.
#include <memory>

#include "engine/core/Object.h"
#include "engine/render/Asset.h"

namespace engine {
class Transform;
}

namespace resources_detail {

// A new copy of `original` (a Prefab template or a GameObject), or null when
// there is nothing to copy or the object is of a kind that cannot be copied.
engine::Object* CloneObject(engine::Object* original, engine::Transform* parent = nullptr,
                            bool worldPositionStays = false);

// A copy of a drawing asset that can be copied (a material, as "<name>(Clone)"), owned by
// the returned pointer: whoever is handed the raw pointer keeps it with engine::SharedFrom.
// Null for anything else.
std::shared_ptr<engine::Asset> CloneAsset(engine::Object* original);

}  // namespace resources_detail
