#include "sdk/FirebaseEvent.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

#include "base/Strings.h"
#include "sdk/Firebase.h"

namespace Game::SDK {

namespace {

bool SameKey(const rapidjson::Value& key, std::string_view want) {
    return base::ToLower(std::string_view(key.GetString(), key.GetStringLength())) == want;
}

// The member whose key is `want` in any letter case; an exact match wins.
const rapidjson::Value* Member(const rapidjson::Value& object, std::string_view want) {
    const rapidjson::Value* found = nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == want) return &it->value;
        if (!found && SameKey(it->name, want)) found = &it->value;
    }
    return found;
}

std::string Write(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A parameter value as text. `raw` comes from the parse that keeps numbers as the
// text they were written with; a nested value is written out from `typed`, the same
// member of an ordinary parse (so its numbers stay numbers), when there is one.
std::string AsText(const rapidjson::Value& raw, const rapidjson::Value* typed) {
    if (raw.IsString()) return std::string(raw.GetString(), raw.GetStringLength());  // numbers too
    if (raw.IsNull()) return {};
    if (raw.IsBool()) return raw.GetBool() ? "true" : "false";
    return Write(typed ? *typed : raw);
}

// Event texts come from scripts and platform messages: deeper nesting than any event
// needs is refused, so neither parsing nor writing a value back out recurses deeply.
constexpr size_t kMaxDepth = 64;

bool DeeperThan(const rapidjson::Value& root, size_t limit) {
    std::vector<std::pair<const rapidjson::Value*, size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) return true;
        if (v->IsObject())
            for (auto it = v->MemberBegin(); it != v->MemberEnd(); ++it) pending.emplace_back(&it->value, depth + 1);
        else if (v->IsArray())
            for (const auto& e : v->GetArray()) pending.emplace_back(&e, depth + 1);
    }
    return false;
}

}  // namespace

base::Result<FirebaseEvent> FirebaseEvent::FromJson(std::string_view json) {
    rapidjson::Document doc;
    // Numbers are kept as the text they were written with ("0.99" stays "0.99").
    doc.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError())
        return base::Fail(std::string("not valid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                          " at offset " + std::to_string(doc.GetErrorOffset()));
    if (!doc.IsObject()) return base::Fail("not a JSON object");
    if (DeeperThan(doc, kMaxDepth)) return base::Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");

    FirebaseEvent event;
    const rapidjson::Value* name = Member(doc, "name");
    // A number counts as its text, as for parameter values.
    if (!name || !name->IsString() || name->GetStringLength() == 0) return base::Fail("the event has no name");
    event.name.assign(name->GetString(), name->GetStringLength());

    const rapidjson::Value* params = Member(doc, "arameter");
    if (params && !params->IsNull()) {
        if (!params->IsObject()) return base::Fail("\"arameter\" is not an object");
        // Only nested values need the ordinary parse; its members are in the same order.
        rapidjson::Document typedDoc;
        const rapidjson::Value* typedParams = nullptr;
        auto nested = [](const auto& m) { return m.value.IsObject() || m.value.IsArray(); };
        if (std::any_of(params->MemberBegin(), params->MemberEnd(), nested)) {
            typedDoc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
            if (!typedDoc.HasParseError()) {
                typedParams = Member(typedDoc, "arameter");
                if (typedParams && (!typedParams->IsObject() || typedParams->MemberCount() != params->MemberCount()))
                    typedParams = nullptr;
            }
        }
        std::vector<std::pair<std::string, std::string>> map;
        for (auto it = params->MemberBegin(); it != params->MemberEnd(); ++it) {
            std::string key(it->name.GetString(), it->name.GetStringLength());
            const rapidjson::Value* typed =
                typedParams ? &(typedParams->MemberBegin() + (it - params->MemberBegin()))->value : nullptr;
            std::string value = AsText(it->value, typed);
            auto same = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == key; });
            if (same != map.end())
                same->second = std::move(value);
            else
                map.emplace_back(std::move(key), std::move(value));
        }
        event.arameter = std::move(map);
    }
    return event;
}

std::vector<AnalyticsParameter> FirebaseEvent::GetParameter() const {
    std::vector<AnalyticsParameter> out;
    if (!arameter) return out;
    for (const auto& [key, value] : *arameter) {
        if (auto p = Firebase::AnalyticsGetEventParam(key, value)) out.push_back(std::move(*p));
    }
    return out;
}

}  // namespace Game::SDK
