// FieldReader: the fields of one object of a graph file, and the literals of the
// parameter types.
#include "engine/dialogue/GraphLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/Statement.h"
#include "engine/dialogue/Tasks.h"

namespace engine::dialogue {

namespace {
// Keys such as "$schema" or "_note" pass Finish unread. An empty key is no comment, and testing
// for it first keeps key[0] in range.
bool IsComment(std::string_view key) {
    return !key.empty() && (key[0] == '$' || key[0] == '_');
}

// The texts carry their article because they are put after "expected, got".
const char* KindName(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Bool:
            return "a boolean";
        case Value::Kind::Int:
        case Value::Kind::Float:
            return "a number";
        case Value::Kind::String:
            return "a string";
        case Value::Kind::Array:
            return "an array";
        case Value::Kind::Object:
            return "an object";
        case Value::Kind::Ref:
            return "a reference";
    }
    return "a value";
}
}  // namespace

// The ReadLiteral overloads share one contract: on false, `out` is unchanged, so the default of a
// field survives a bad value. Kinds are not converted; the number 1 is no boolean.
bool ReadLiteral(const Value& v, bool& out) {
    if (!v.IsBool()) return false;
    out = v.AsBool();
    return true;
}
bool ReadLiteral(const Value& v, int& out) {
    if (!v.IsNumber()) return false;
    const double d = v.AsDouble();
    // Takes whole numbers however they are written: 3.0 gives 3, while 3.5 and 5e9 are refused.
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return false;
    out = v.IsInt() ? static_cast<int>(v.AsInt()) : static_cast<int>(d);
    return true;
}
bool ReadLiteral(const Value& v, float& out) {
    if (!v.IsNumber()) return false;
    const double d = v.AsDouble();
    // A finite double can still be too large for a float, such as 1e39, and is refused instead of
    // converted.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}
bool ReadLiteral(const Value& v, std::string& out) {
    if (!v.IsString()) return false;
    out = v.AsString();
    return true;
}
bool ReadLiteral(const Value& v, std::vector<std::string>& out) {
    if (!v.IsArray()) return false;
    // Collected aside, so a wrong item in the middle does not leave `out` half filled.
    std::vector<std::string> list;
    list.reserve(v.size());
    for (const Value& item : v.AsArray()) {
        if (!item.IsString()) return false;
        list.push_back(item.AsString());
    }
    out = std::move(list);
    return true;
}
bool ReadLiteral(const Value& v, Vector3& out) {
    if (!v.IsArray() || v.size() != 3) return false;
    // Staged for the same reason: [1, 2, "x"] fails on its third item with `out` untouched.
    float xyz[3];
    for (size_t i = 0; i < 3; ++i)
        if (!ReadLiteral(v.AsArray()[i], xyz[i])) return false;
    out = Vector3{xyz[0], xyz[1], xyz[2]};
    return true;
}
// A transform has no written form in a graph file, so null is the one literal accepted, and it
// clears the handle.
bool ReadLiteral(const Value& v, Handle<Transform>& out) {
    if (!v.IsNull()) return false;
    out.reset();
    return true;
}
// The pointer serves to pick the overload and is never read; ReadInto passes a null pointer of the
// field's type.
const char* LiteralName(const bool*) {
    return "a boolean";
}
const char* LiteralName(const int*) {
    return "an integer";
}
const char* LiteralName(const float*) {
    return "a number";
}
const char* LiteralName(const std::string*) {
    return "a string";
}
const char* LiteralName(const std::vector<std::string>*) {
    return "an array of strings";
}
const char* LiteralName(const Vector3*) {
    return "[x, y, z]";
}
const char* LiteralName(const Handle<Transform>*) {
    return "null";
}

// ---- FieldReader ----------------------------------------------------------------------------------

FieldReader::FieldReader(const Value& spec, std::string path, GraphLoadContext& context)
    : spec_(spec), path_(std::move(path)), context_(context) {
    // The error is recorded, not thrown, so code that makes a child reader checks the context
    // before using it.
    if (!spec_.IsObject()) Fail(std::string("an object expected, got ") + KindName(spec_));
}

// Does not mark the key as read: a key that is tested here but never fetched is still unknown to
// Finish.
bool FieldReader::Has(std::string_view key) const {
    return spec_.Find(key) != nullptr;
}

// Marks a present key as read whatever its value, even null or the wrong kind, so Finish does not
// report it a second time as unknown.
const Value* FieldReader::Raw(std::string_view key) {
    const Value* v = spec_.Find(key);
    if (v && std::find(read_.begin(), read_.end(), key) == read_.end()) read_.emplace_back(key);
    return v;
}

// The first error is kept and later ones are dropped, since they often follow from it.
void FieldReader::Fail(std::string_view message) {
    if (!context_.failed()) context_.error = path_ + ": " + std::string(message);
}

// With path_ "nodes[2]" and key "text" the message starts with "nodes[2].text: ".
void FieldReader::Fail(std::string_view key, std::string_view message) {
    if (!context_.failed()) context_.error = path_ + "." + std::string(key) + ": " + std::string(message);
}

// An absent key and an explicit null mean the same: the field keeps the value it had.
template <typename T>
static void ReadInto(FieldReader& r, std::string_view key, T& out) {
    const Value* v = r.Raw(key);
    if (!v || v->IsNull()) return;
    if (!ReadLiteral(*v, out))
        r.Fail(key,
               std::string(LiteralName(static_cast<const T*>(nullptr))) + " expected, got " + KindName(*v));
}

void FieldReader::Read(std::string_view key, bool& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, int& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, float& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, std::string& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, std::vector<std::string>& out) {
    ReadInto(*this, key, out);
}

// Accepts a name known to ParseStatus or an integer from 0 to 4. An unknown name, 5 and 2.0 (a
// float, not an integer) all fall through to the error at the end.
void FieldReader::Read(std::string_view key, Status& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (v->IsString()) {
        if (auto s = ParseStatus(v->AsString())) {
            out = *s;
            return;
        }
    } else if (v->IsInt()) {
        const int64_t n = v->AsInt();
        if (n >= 0 && n <= 4) {
            out = static_cast<Status>(n);
            return;
        }
    }
    Fail(key, "a status expected (\"Success\", \"Failure\", \"Running\", \"Error\" or 0..4)");
}

// A value that is not a string fails the load, but an address that does not resolve is a warning
// and empties `out`. Without a resolveAsset option, no address resolves.
void FieldReader::ReadAsset(std::string_view key, Handle<Object>& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (!v->IsString()) {
        Fail(key, std::string("an asset address (a string) expected, got ") + KindName(*v));
        return;
    }
    Object* asset = context_.options.resolveAsset ? context_.options.resolveAsset(v->AsString()) : nullptr;
    if (!asset)
        Log::Warning(fmt::format("Dialogue graph: {}.{}: asset '{}' is not loaded; left empty", path_, key,
                                 v->AsString()));
    out = Handle<Object>(asset);
}

void FieldReader::ReadStatement(std::string_view key, Statement& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    // The child shares the context, so an error inside the statement fails the whole load, with
    // the longer path in its message.
    FieldReader child(*v, path_ + "." + std::string(key), context_);
    if (context_.failed()) return;
    out.LoadFields(child);
    child.Finish();
}

namespace {
// Null has two meanings here, no task given or an error, and the context's failed() tells them
// apart.
template <typename Task, typename Make>
std::unique_ptr<Task> ReadTask(FieldReader& r, std::string_view key, const char* kind, Make make) {
    const Value* v = r.Raw(key);
    if (!v || v->IsNull()) return nullptr;
    FieldReader child(*v, r.path() + "." + std::string(key), r.context());
    if (r.context().failed()) return nullptr;
    std::string type;
    child.Read("type", type);
    // An absent, null or empty type ends here. A type of the wrong kind, such as 5, has already
    // failed in Read, and that message stays because the first error is kept.
    if (type.empty()) {
        child.Fail(std::string("an ") + kind + " needs a \"type\"");
        return nullptr;
    }
    std::unique_ptr<Task> task = make(type);
    if (!task) {
        child.Fail("type", std::string("no ") + kind + " type '" + type + "'");
        return nullptr;
    }
    task->LoadFields(child);
    // Runs after LoadFields, when the task has fetched the keys it knows; whatever is left over is
    // an unknown key.
    child.Finish();
    // A failure recorded by LoadFields or Finish discards the half-read task.
    return r.context().failed() ? nullptr : std::move(task);
}
}  // namespace

std::unique_ptr<ActionTask> FieldReader::ReadAction(std::string_view key) {
    return ReadTask<ActionTask>(*this, key, "action task",
                                [](std::string_view t) { return DialogueTypes::CreateAction(t); });
}

std::unique_ptr<ConditionTask> FieldReader::ReadCondition(std::string_view key) {
    return ReadTask<ConditionTask>(*this, key, "condition task",
                                   [](std::string_view t) { return DialogueTypes::CreateCondition(t); });
}

// Stops at the first failing item. `item` has to fetch all keys it knows before it returns,
// because Finish follows at once; the third entry of "nodes" under path "graph" reports as
// "graph.nodes[2]".
void FieldReader::ReadList(std::string_view key, const std::function<void(FieldReader&)>& item) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (!v->IsArray()) {
        Fail(key, std::string("an array expected, got ") + KindName(*v));
        return;
    }
    const auto& items = v->AsArray();
    for (size_t i = 0; i < items.size() && !context_.failed(); ++i) {
        FieldReader child(items[i], fmt::format("{}.{}[{}]", path_, key, i), context_);
        if (context_.failed()) return;
        item(child);
        child.Finish();
    }
}

// Call it last: a key fetched afterwards would already have been reported. It catches
// misspellings, so "txet" next to "text" fails the load instead of being passed over. After an
// earlier error it stays silent, since reading may have broken off with good keys still unread.
void FieldReader::Finish() {
    if (context_.failed() || !spec_.IsObject()) return;
    for (const auto& [key, value] : spec_.AsObject()) {
        if (IsComment(key)) continue;
        if (std::find(read_.begin(), read_.end(), key) == read_.end()) {
            Fail(key, "unknown key");
            return;
        }
    }
}

}  // namespace engine::dialogue
