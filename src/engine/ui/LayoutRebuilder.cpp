// LayoutRebuilder: runs the layout steps over a subtree and finds the root of a layout.
#include "engine/ui/Layout.h"

#include <vector>

#include "engine/ui/UISystem.h"

namespace engine {

namespace {
// One pass collects the layout components of a subtree (parents before children);
// the four steps then run over that list without looking at other components again.
struct LayoutItem {
    Behaviour* behaviour;  // null for components that are not behaviours
    const GameObject* object;
    ILayoutElement* element;
    ILayoutController* controller;
    bool selfController;
};
struct LayoutNode {
    uint32_t begin, end;  // items of this object
};

// Checked again before each call: a layout callback may turn components or objects off.
bool Live(const LayoutItem& item) {
    return !item.behaviour || (item.behaviour->enabled() && item.object->activeInHierarchy());
}

void CollectLayout(RectTransform* rect, std::vector<LayoutNode>& nodes, std::vector<LayoutItem>& items) {
    UISystem* ui = UISystem::Get();
    std::vector<Transform*> stack{rect};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* go = t->gameObject();
        if (!t->IsRect() || !go->activeInHierarchy() || go->IsDestroyPending()) continue;
        const auto begin = static_cast<uint32_t>(items.size());
        for (size_t i = 1; i < go->componentCount(); ++i) {  // [0] is the transform
            Component* c = go->componentAt(i);
            if (!c || c->IsDestroyPending()) continue;
            auto* element = ObjectCast<ILayoutElement>(c);
            auto* controller = ObjectCast<ILayoutController>(c);
            if (!element && !controller) continue;
            auto* b = c->IsBehaviour() ? static_cast<Behaviour*>(c) : nullptr;
            if (b && !b->enabled()) continue;  // the object is active (checked above)
            // What this rebuild reads from the component's fields is what later frames compare with.
            if (auto* watch = ObjectCast<LayoutFieldWatch>(c); watch && ui) ui->WatchLayoutFields(c, watch);
            items.push_back(
                {b, go, element, controller, controller && ObjectCast<ILayoutSelfController>(c) != nullptr});
        }
        const auto end = static_cast<uint32_t>(items.size());
        if (end != begin) nodes.push_back({begin, end});
        const auto& children = t->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void InputAxis(const std::vector<LayoutNode>& nodes, const std::vector<LayoutItem>& items, int axis) {
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
        for (uint32_t i = n->begin; i < n->end; ++i) {
            const LayoutItem& item = items[i];
            if (!item.element || !Live(item)) continue;
            if (axis == 0)
                item.element->CalculateLayoutInputHorizontal();
            else
                item.element->CalculateLayoutInputVertical();
        }
}

void ControlAxis(const std::vector<LayoutNode>& nodes, const std::vector<LayoutItem>& items, int axis) {
    for (const LayoutNode& n : nodes)
        for (int selfPass = 1; selfPass >= 0; --selfPass)
            for (uint32_t i = n.begin; i < n.end; ++i) {
                const LayoutItem& item = items[i];
                if (!item.controller || item.selfController != (selfPass == 1) || !Live(item)) continue;
                if (axis == 0)
                    item.controller->SetLayoutHorizontal();
                else
                    item.controller->SetLayoutVertical();
            }
}
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    // Sized like the last rebuild's lists: the same subtree is often rebuilt again.
    UISystem* ui = UISystem::Get();
    std::vector<LayoutNode> nodes;
    std::vector<LayoutItem> items;
    if (ui) {
        nodes.reserve(ui->lastLayoutNodes);
        items.reserve(ui->lastLayoutItems);
    }
    CollectLayout(rect, nodes, items);
    if (ui) {
        ui->lastLayoutNodes = nodes.size();
        ui->lastLayoutItems = items.size();
    }
    // The sizes and positions the rebuild writes are its results, not changes to lay out again.
    Engine* engine = Engine::Current();
    if (engine) engine->MuteLayoutChanges(true);
    InputAxis(nodes, items, 0);
    ControlAxis(nodes, items, 0);
    InputAxis(nodes, items, 1);
    ControlAxis(nodes, items, 1);
    if (engine) engine->MuteLayoutChanges(false);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (rect) rect->MarkLayoutChanged();
}

namespace {
bool HasLiveLayoutGroup(const GameObject* go) {
    if (!go->activeInHierarchy()) return false;
    for (size_t i = 1; i < go->componentCount(); ++i) {  // [0] is the transform
        const Component* c = go->componentAt(i);
        if (!c || c->IsDestroyPending() || !ObjectCast<ILayoutGroup>(c)) continue;
        if (!c->IsBehaviour() || static_cast<const Behaviour*>(c)->isActiveAndEnabled()) return true;
    }
    return false;
}
}  // namespace

RectTransform* LayoutRebuilder::LayoutRoot(RectTransform* rect) {
    RectTransform* root = rect;
    while (root) {
        Transform* parent = root->parent();
        if (!parent || !parent->IsRect() || !HasLiveLayoutGroup(parent->gameObject())) break;
        root = static_cast<RectTransform*>(parent);
    }
    return root;
}

}  // namespace engine
