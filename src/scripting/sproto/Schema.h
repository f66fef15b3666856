#pragma once
// A loaded sproto schema: the struct types and the protocols, read from the
// binary schema form (what the schema compiler emits, see Compiler.h).
//
// Load() checks everything it reads: the group / type / field / protocol
// layouts, struct indexes, field tag order, map element types. A schema that
// fails a check is refused as a whole, with a message saying what is wrong.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Result.h"

namespace Framework::Lua::Sproto {

enum class FieldKind : uint8_t { Integer = 0, Boolean = 1, String = 2, Double = 3, Struct = 4 };

struct Field {
    std::string name;
    int tag = 0;
    FieldKind kind = FieldKind::Integer;
    bool binary = false;     // a string field declared "binary" (same wire form)
    bool array = false;      // *T
    bool map = false;        // *T(): pairs of T's two fields
    int decimals = -1;       // integer(N): N; -1 for a plain integer
    double scale = 1;        // 10^N
    int structType = -1;     // the struct type's index
    int keyTag = -1;         // *T(k): the tag of k inside T
    int keyField = -1;       // index of that field in T (-1: T has no such field)
    int nameSlot = 0;        // 1-based position among all fields of the schema
    bool IsDecimal() const { return decimals >= 0; }
    bool IsKeyed() const { return keyTag >= 0 || map; }
};

struct Type {
    std::string name;
    std::vector<Field> fields;  // ascending tags
};

struct Protocol {
    std::string name;
    int tag = 0;
    int request = -1;   // type index, -1 for none
    int response = -1;  // type index, -1 for none
    bool confirm = false;  // "response nil": an empty reply is expected
};

class Schema {
public:
    static base::Result<std::shared_ptr<const Schema>> Load(std::string_view binary);

    const std::vector<Type>& types() const { return types_; }
    const std::vector<Protocol>& protocols() const { return protocols_; }  // ascending tags
    int fieldCount() const { return fieldCount_; }

    // The first type of that full name ("Outer.Inner"), or null.
    const Type* FindType(std::string_view name) const;
    int TypeIndex(const Type* type) const { return static_cast<int>(type - types_.data()); }
    const Protocol* FindProtocol(int64_t tag) const;
    const Protocol* FindProtocol(std::string_view name) const;

    // A readable listing of the types and protocols (debugging).
    std::string Dump() const;

private:
    std::vector<Type> types_;
    std::vector<Protocol> protocols_;
    std::unordered_map<std::string, int> typeIndex_;
    std::unordered_map<std::string, int> protocolIndex_;
    int fieldCount_ = 0;

    friend class SchemaLoader;
};

}  // namespace Framework::Lua::Sproto
