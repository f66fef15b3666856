/*
 * Turns the bridge's value variant into type tags, type names and plain text, which the recording
 * bridge uses for its call records and mismatch messages.
 */
#include "platform/android/JavaBridge.h"

#include <fmt/format.h>

namespace Game::Plat {

const char* JavaTypeName(JavaType type) {
    switch (type) {
        case JavaType::Void: return "void";
        case JavaType::Boolean: return "boolean";
        case JavaType::Int: return "int";
        case JavaType::Long: return "long";
        case JavaType::Double: return "double";
        case JavaType::String: return "String";
    }
    return "void";
}

JavaType JavaTypeOf(const JavaValue& value) {
    // The case numbers are positions in JavaValue's list of alternatives, so reordering that list
    // changes this mapping. int64_t{3} has index 3 and gives Long; null has index 0 and gives
    // Void.
    switch (value.index()) {
        case 1: return JavaType::Boolean;
        case 2: return JavaType::Int;
        case 3: return JavaType::Long;
        case 4: return JavaType::Double;
        case 5: return JavaType::String;
        default: return JavaType::Void;
    }
}

std::string JavaValueText(const JavaValue& value) {
    struct Text {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        // fmt writes the shortest text that reads back as the same double: 2.5 gives "2.5", where
        // std::to_string gives "2.500000".
        std::string operator()(double d) const { return fmt::format("{}", d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Text{}, value);
}

}  // namespace Game::Plat
