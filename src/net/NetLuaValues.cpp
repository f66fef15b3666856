// Conversions of script values for the net binder (see NetLuaValues.h).
#include "net/NetLuaValues.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "scripting/LuaBridge.h"

namespace netlua {

using Framework::Lua::LuaTable;
using Framework::Lua::LuaValue;

namespace {

// A missing field and one set to nil both come back as empty text, which ToSections treats as not
// given. The field's name goes into the error that ValueText throws for a table or function.
std::string FieldText(const LuaTable& table, const char* name) {
    auto value = table.RawGet<LuaValue>(std::string(name));
    return value ? ValueText(*value, std::string("form section field \"") + name + "\"") : std::string();
}

}  // namespace

std::string ValueText(const LuaValue& value, const std::string& what) {
    switch (value.type()) {
        case LuaValue::Type::String:
            return value.AsString();
        case LuaValue::Type::Integer:
            return std::to_string(value.AsInteger());
        case LuaValue::Type::Number: {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%.14g", value.AsNumber());
            std::string text(buffer);
            // "%.14g" drops the point of whole numbers: 2.0 prints as "2" and gets its ".0" here,
            // while 0.5 and 1e+20 already carry a mark. The "n" in the set keeps inf and nan from
            // becoming "inf.0" and "nan.0".
            if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // Lua writes 2.0 as "2.0"
            return text;
        }
        case LuaValue::Type::Boolean:
            return value.AsBool() ? "true" : "false";
        case LuaValue::Type::Nil:
            return {};
        default:
            throw std::runtime_error(what + ": values must be strings, numbers or booleans, not " +
                                     value.TypeName());
    }
}

std::optional<Table> ToTable(const BinderState& state, const LuaValue& value, const std::string& what) {
    if (value.IsNil()) return std::nullopt;
    if (!value.IsTable()) throw std::runtime_error(what + " must be a table or nil, not " + value.TypeName());
    LuaTable table = value.AsTable();
    // Has to come before the entries are walked: the proxy stands for the native table, whose own
    // order is kept instead of the sorting by name below.
    if (table == state.headers) return HTTPManager::HEADERS();
    std::vector<std::pair<LuaValue, LuaValue>> raw;
    // Gathers the pairs first, so that the checks and conversions that can throw run after the
    // walk has ended.
    table.ForEach([&raw](const LuaValue& k, const LuaValue& v) { raw.emplace_back(k, v); });
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(raw.size());
    for (const auto& [k, v] : raw) {
        if (!k.IsString() && !k.IsNumber()) throw std::runtime_error(what + ": names must be strings");
        entries.emplace_back(ValueText(k, what), ValueText(v, what));
    }
    // Pairs compare by name, then by value, so the order of the Set calls does not depend on the
    // walk even when the keys 1 and "1" both turn into the name "1".
    std::sort(entries.begin(), entries.end());
    Table out;
    for (auto& [k, v] : entries) out.Set(std::move(k), std::move(v));
    return out;
}

std::vector<engine::MultipartFormSection> ToSections(const LuaValue& value) {
    std::vector<engine::MultipartFormSection> sections;
    if (value.IsNil()) return sections;
    if (!value.IsTable()) throw std::runtime_error("the form must be a list of sections");
    LuaTable list = value.AsTable();
    const size_t count = list.Length();
    // Lua lists count from 1, and the error text uses the same number.
    for (size_t i = 1; i <= count; ++i) {
        auto item = list.RawGet<LuaValue>(static_cast<int64_t>(i));
        if (!item || !item->IsTable())
            throw std::runtime_error("form section " + std::to_string(i) + " is not a table");
        LuaTable section = item->AsTable();
        std::string name = FieldText(section, "name");
        std::string data = FieldText(section, "data");
        // An empty data text counts as absent, so value is read for data = "" too; a non-empty
        // data wins when both are given.
        if (data.empty()) data = FieldText(section, "value");
        std::string fileName = FieldText(section, "fileName");
        std::string contentType = FieldText(section, "contentType");
        sections.push_back(
            fileName.empty()
                ? engine::MultipartFormSection::Data(std::move(name), std::move(data), std::move(contentType))
                : engine::MultipartFormSection::File(std::move(name), std::move(data), std::move(fileName),
                                                     std::move(contentType)));
    }
    return sections;
}

HTTPResult ToResult(LuaResult cb) {
    // An empty callback has to stay empty: wrapped in the lambda it would look callable and throw
    // std::bad_function_call when run.
    if (!cb) return {};
    return [cb = std::move(cb)](std::shared_ptr<engine::WebRequest> request) {
        cb(LuaWebRequest{std::move(request)});
    };
}

std::map<std::string, std::string> ResponseHeaders(const engine::WebRequest& request) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : request.responseHeaders()) {
        auto [it, added] = out.emplace(name, value);
        // emplace leaves an existing entry alone, so a repeat is appended to the first value: "a"
        // then "b" gives "a, b".
        if (!added) it->second += ", " + value;
    }
    return out;
}

}  // namespace netlua
