#include "data/ReflectionHelper.h"

#include <vector>

#include "base/Strings.h"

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

bool IsIdentifier(std::string_view name) {
    if (name.empty() || !base::OnlyAsciiAlnumOr(name, "_")) return false;
    return !(name[0] >= '0' && name[0] <= '9');
}

}  // namespace

std::string ReflectionHelper::ClassNameFromSignature(std::string_view signature) {
    // GCC appends template bindings: "... [with T = int]".
    if (size_t with = signature.find(" [with "); with != std::string_view::npos) signature = signature.substr(0, with);
    // The parameter list of the function itself is the first "(" outside template
    // arguments; a lambda's own frame ("...::<lambda()>") comes after it.
    int depth = 0;
    size_t paren = std::string_view::npos;
    for (size_t i = 0; i < signature.size() && paren == std::string_view::npos; ++i) {
        char c = signature[i];
        if (c == '<') ++depth;
        if (c == '>' && depth > 0) --depth;
        if (c == '(' && depth == 0) paren = i;
    }
    if (paren == std::string_view::npos) return std::string(kUnknown);
    // The qualified name starts after the return type.
    std::string_view head = signature.substr(0, paren);
    size_t nameStart = 0;
    depth = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') ++depth;
        if (c == '>' && depth > 0) --depth;
        if ((c == ' ' || c == '*' || c == '&') && depth == 0) nameStart = i + 1;
    }
    std::vector<std::string_view> parts = SplitQualifiers(head.substr(nameStart));
    if (parts.size() < 2) return std::string(kUnknown);
    std::string_view name = parts[parts.size() - 2];
    name = name.substr(0, name.find('<'));
    if (!IsIdentifier(name)) return std::string(kUnknown);
    return std::string(name);
}

std::string ReflectionHelper::GetCurrentClassName(std::source_location where) {
    return ClassNameFromSignature(where.function_name());
}

}  // namespace Common::Utils
