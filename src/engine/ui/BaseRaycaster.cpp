/*
 * Registers raycasters with the UI system, if there is one, while they are enabled; both
 * priorities default to the lowest int, behind any higher override.
 */
#include "engine/ui/BaseRaycaster.h"

#include <limits>

#include "engine/ui/UISystem.h"

namespace engine {

int BaseRaycaster::sortOrderPriority() const {
    return std::numeric_limits<int>::min();
}
int BaseRaycaster::renderOrderPriority() const {
    return std::numeric_limits<int>::min();
}

void BaseRaycaster::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddRaycaster(this);
}

void BaseRaycaster::OnDisable() {
    if (UISystem* ui = UISystem::Get()) ui->RemoveRaycaster(this);
}

}  // namespace engine
