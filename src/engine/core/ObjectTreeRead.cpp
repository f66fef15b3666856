// Object trees read from JSON: single trees and scene files, checked for shape.
#include "engine/core/ObjectTree.h"

namespace engine {

namespace {

// Lets files carry extra keys such as "$schema" or "_note", which the readers skip. An empty key
// does not count as ignored and is refused as unknown.
bool IgnoredKey(std::string_view key) { return !key.empty() && (key.front() == '$' || key.front() == '_'); }

// Reads one entry of "components" into the object that owns it. The first problem ends the read,
// and `where` prefixes the message with the place in the tree.
base::Status ReadComponent(const Value& v, const std::string& where, ObjectSpec& object) {
    if (!v.IsObject()) return base::Fail(where + ": a component must be an object");
    ComponentSpec spec;
    bool hasType = false;
    for (const auto& [key, item] : v.AsObject()) {
        if (key == "type") {
            if (!item.IsString() || item.AsString().empty())
                return base::Fail(where + ": \"type\" must be a non-empty string");
            spec.type = item.AsString();
            hasType = true;
        } else if (key == "enabled") {
            if (!item.IsBool()) return base::Fail(where + ": \"enabled\" must be true or false");
            spec.enabled = item.AsBool();
        } else if (key == "fields") {
            if (!item.IsObject()) return base::Fail(where + ": \"fields\" must be an object");
            spec.fields = item;
        } else if (!IgnoredKey(key)) {
            return base::Fail(where + ": unknown key \"" + key + "\" in a component");
        }
    }
    // Checked after the loop because "type" may come after the other keys.
    if (!hasType) return base::Fail(where + ": a component needs a \"type\"");
    // Also has to wait for the loop's end, since both the type and the fields must be known. Such
    // an entry adds no component, and its "enabled" value is dropped.
    if (spec.type == "Transform" || spec.type == "RectTransform") {
        // the transform given as a component: its fields go to the object's transform
        if (spec.type == "RectTransform") object.rect = true;
        // Copied field by field into the same value that the "transform" key fills, so an object
        // may use both forms.
        for (const auto& [key, item] : spec.fields.AsObject()) object.transform.Set(key, item);
        return base::Ok();
    }
    object.components.push_back(std::move(spec));
    return base::Ok();
}

// Fills `out` key by key; a key that is absent leaves the default of ObjectSpec. On failure `out`
// may be half filled, so callers drop it.
base::Status ReadObject(const Value& v, const std::string& where, ObjectSpec& out) {
    if (!v.IsObject()) return base::Fail(where + ": an object tree must be a JSON object");
    for (const auto& [key, item] : v.AsObject()) {
        if (key == "name") {
            if (!item.IsString()) return base::Fail(where + ": \"name\" must be a string");
            out.name = item.AsString();
        } else if (key == "active") {
            if (!item.IsBool()) return base::Fail(where + ": \"active\" must be true or false");
            out.active = item.AsBool();
        } else if (key == "tag") {
            if (!item.IsString()) return base::Fail(where + ": \"tag\" must be a string");
            out.tag = item.AsString();
        } else if (key == "layer") {
            if (item.IsString()) {
                // Kept as text and not checked here; BuildTrees looks the name up when the object
                // is built.
                out.layerName = item.AsString();
            } else if (item.IsInt() && item.AsInt() >= 0 && item.AsInt() < 32) {
                out.layer = static_cast<int>(item.AsInt());
            } else {
                return base::Fail(where + ": \"layer\" must be a layer name or a number from 0 to 31");
            }
        } else if (key == "transform" || key == "rectTransform") {
            if (!item.IsObject()) return base::Fail(where + ": \"" + key + "\" must be an object");
            // Only "rectTransform" sets the flag and "transform" never clears it, so the order of
            // the keys does not matter.
            if (key == "rectTransform") out.rect = true;
            for (const auto& [field, value] : item.AsObject()) out.transform.Set(field, value);
        } else if (key == "components") {
            if (!item.IsArray()) return base::Fail(where + ": \"components\" must be an array");
            for (size_t i = 0; i < item.AsArray().size(); ++i) {
                // The place grows with each level: "tree/0.components[2]" is the third component
                // of the root's first child.
                auto status = ReadComponent(item.AsArray()[i], where + ".components[" + std::to_string(i) + "]", out);
                if (!status) return status;
            }
        } else if (key == "children") {
            if (!item.IsArray()) return base::Fail(where + ": \"children\" must be an array");
            for (size_t i = 0; i < item.AsArray().size(); ++i) {
                // Read into a local and added only on success, so `children` never holds a
                // half-read child.
                ObjectSpec child;
                auto status = ReadObject(item.AsArray()[i], where + "/" + std::to_string(i), child);
                if (!status) return status;
                out.children.push_back(std::move(child));
            }
        } else if (!IgnoredKey(key)) {
            // A misspelt key such as "childern" stops the read instead of silently losing a
            // subtree.
            return base::Fail(where + ": unknown key \"" + key + "\"");
        }
    }
    return base::Ok();
}

}  // namespace

// Error places for a single tree start at "tree", those for a scene at "scene".
base::Result<ObjectSpec> ObjectTreeFromValue(const Value& value) {
    ObjectSpec spec;
    if (auto status = ReadObject(value, "tree", spec); !status) return base::Fail(status.error());
    return spec;
}

base::Result<ObjectSpec> ParseObjectTree(std::string_view json) {
    auto value = Value::ParseJson(json);
    // A JSON syntax error is passed on unchanged; shape errors come from the call below.
    if (!value) return base::Fail(value.error());
    return ObjectTreeFromValue(*value);
}

// Both keys are optional, so an empty JSON object gives a scene without objects. One bad object
// fails the whole scene.
base::Result<SceneSpec> SceneTreeFromValue(const Value& value) {
    if (!value.IsObject()) return base::Fail("scene: a scene file must be a JSON object");
    SceneSpec scene;
    for (const auto& [key, item] : value.AsObject()) {
        if (key == "name") {
            if (!item.IsString()) return base::Fail("scene: \"name\" must be a string");
            scene.name = item.AsString();
        } else if (key == "objects") {
            if (!item.IsArray()) return base::Fail("scene: \"objects\" must be an array");
            for (size_t i = 0; i < item.AsArray().size(); ++i) {
                ObjectSpec object;
                // The second object is "scene/1", and its first child "scene/1/0".
                auto status = ReadObject(item.AsArray()[i], "scene/" + std::to_string(i), object);
                if (!status) return base::Fail(status.error());
                scene.objects.push_back(std::move(object));
            }
        } else if (!IgnoredKey(key)) {
            return base::Fail("scene: unknown key \"" + key + "\"");
        }
    }
    return scene;
}

base::Result<SceneSpec> ParseSceneTree(std::string_view json) {
    auto value = Value::ParseJson(json);
    if (!value) return base::Fail(value.error());
    return SceneTreeFromValue(*value);
}

}  // namespace engine
