// Object trees written back to JSON values and text.
#include "engine/core/ObjectTree.h"

namespace engine {

// Writes the keys that ReadObject accepts and leaves out plain values, such as an active flag that
// is true or layer 0, to keep the output short.
Value ObjectTreeToValue(const ObjectSpec& spec) {
    Value out = Value::MakeObject();
    out.Set("name", spec.name);
    if (!spec.active) out.Set("active", false);
    if (spec.tag != "Untagged") out.Set("tag", spec.tag);
    // The name goes first, as in BuildTrees, where it also overrides the number.
    if (!spec.layerName.empty())
        out.Set("layer", spec.layerName);
    else if (spec.layer != 0)
        out.Set("layer", spec.layer);
    // A rect object gets its key even without any fields, because the key itself is what tells the
    // reader to set `rect`.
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

}  // namespace engine
