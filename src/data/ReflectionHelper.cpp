#include "data/ReflectionHelper.h"

#include <vector>

namespace Common::Utils {

namespace {

// Splits a qualified name at "::" outside brackets: "void A::B<C::D>::f(E::G)"
// gives "void A", "B<C::D>", "f(E::G)".
std::vector<std::string_view> SplitQualifiers(std::string_view text) {
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<' || c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == '>' || c == ')' || c == ']' || c == '}') {
            if (depth > 0) --depth;
        } else if (c == ':' && depth == 0 && i + 1 < text.size() && text[i + 1] == ':') {
            parts.push_back(text.substr(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The identifier a qualifier part names: no return type before it, no template
// arguments or parameters after it.
std::string_view Identifier(std::string_view part) {
    size_t end = part.find_first_of("<(");
    if (end != std::string_view::npos) part = part.substr(0, end);
    size_t space = part.find_last_of(" *&");
    if (space != std::string_view::npos) part = part.substr(space + 1);
    return part;
}

bool IsIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return !(name[0] >= '0' && name[0] <= '9');
}

}  // namespace

std::string ReflectionHelper::ClassNameFromSignature(std::string_view signature) {
    // GCC appends template bindings: "... [with T = int]".
    if (size_t with = signature.find(" [with "); with != std::string_view::npos) signature = signature.substr(0, with);
    std::vector<std::string_view> parts = SplitQualifiers(signature);
    // Frames of lambdas and local blocks belong to the method that holds them.
    while (!parts.empty() && !parts.back().empty() && parts.back().front() == '<') parts.pop_back();
    if (parts.size() < 2) return std::string(kUnknown);
    std::string_view name = Identifier(parts[parts.size() - 2]);
    if (!IsIdentifier(name)) return std::string(kUnknown);
    return std::string(name);
}

std::string ReflectionHelper::GetCurrentClassName(std::source_location where) {
    return ClassNameFromSignature(where.function_name());
}

}  // namespace Common::Utils
