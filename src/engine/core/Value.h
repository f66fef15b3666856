#pragma once
// engine::Value: the small JSON-like tree that component fields are saved to
// and loaded from. Object trees (templates, scenes, prefabs) keep their field
// values in it, instantiate copies go through it, and it reads and writes JSON.
//
// Besides the JSON kinds it has one more: a reference to another engine object
// (Ref). In JSON a reference is written {"$ref": "path/from/the/tree/root"};
// when a live object is copied the reference holds the object itself and the
// copy is pointed at the matching object of the new tree.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/Result.h"

namespace engine {

class Object;

struct ObjectRef {
    std::string path;           // from JSON: path relative to the tree root ("" is the root)
    Object* object = nullptr;   // from a live copy: the referenced object (null: none)
    bool fromPath = false;      // true when `path` is meaningful
};

class Value {
public:
    enum class Kind { Null, Bool, Int, Float, String, Array, Object, Ref };
    using Array = std::vector<Value>;
    using Members = std::vector<std::pair<std::string, Value>>;  // in written order

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int v) : data_(static_cast<int64_t>(v)) {}
    Value(int64_t v) : data_(v) {}
    Value(uint32_t v) : data_(static_cast<int64_t>(v)) {}
    Value(double v) : data_(v) {}
    Value(float v) : data_(static_cast<double>(v)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(Members m) : data_(std::move(m)) {}
    Value(ObjectRef r) : data_(std::move(r)) {}

    static Value MakeArray() { return Value(Array{}); }
    static Value MakeObject() { return Value(Members{}); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsNumber() const { return kind() == Kind::Int || kind() == Kind::Float; }
    bool IsInt() const { return kind() == Kind::Int; }
    bool IsString() const { return kind() == Kind::String; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsObject() const { return kind() == Kind::Object; }
    bool IsRef() const { return kind() == Kind::Ref; }

    // Typed reads; a value of another kind gives the fallback.
    bool AsBool(bool fallback = false) const;
    int64_t AsInt(int64_t fallback = 0) const;     // floats are truncated
    double AsDouble(double fallback = 0) const;    // ints are widened
    const std::string& AsString() const;           // empty for non-strings
    const Array& AsArray() const;                  // empty for non-arrays
    const Members& AsObject() const;               // empty for non-objects
    const ObjectRef* AsRef() const;                // null for non-refs

    Array& MutableArray();    // turns the value into an array first if it is not one
    Members& MutableObject(); // turns the value into an object first if it is not one

    // Object member by key, null when absent (or when this is not an object).
    const Value* Find(std::string_view key) const;
    // Sets (or replaces) a member; turns the value into an object first.
    Value& Set(std::string_view key, Value value);
    void Push(Value value) { MutableArray().push_back(std::move(value)); }
    size_t size() const;

    friend bool operator==(const Value& a, const Value& b);

    // JSON text <-> Value. {"$ref": "..."} reads as a Ref; a Ref writes back the same way
    // (a live object reference writes as null: it has no path). Nesting deeper than
    // kMaxDepth is refused, so hostile text cannot exhaust the stack.
    static constexpr int kMaxDepth = 256;
    static base::Result<Value> ParseJson(std::string_view text);
    std::string ToJson(bool pretty = false) const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Members, ObjectRef> data_;
};

}  // namespace engine
