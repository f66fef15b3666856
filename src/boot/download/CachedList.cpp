/*
 * Converts the cache list between JSON text and a map of DownloadItem records. ReadCachedList
 * parses the text and hands each member to ReadItem, which either builds a full item or gives a
 * reason; that reason becomes a line in the dropped list and the remaining members are still read.
 * WriteCachedList streams the map back out, and what it writes must satisfy ReadItem's checks to
 * survive the next read.
 */
#include "boot/download/CachedList.h"

#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "boot/download/CacheRules.h"
#include "boot/download/DownloadItem.h"

namespace Common::Utils {

namespace {

using Value = rapidjson::Value;

std::string Quoted(std::string_view text) {
    // Names in warnings are outside input: cut them and keep them on one line.
    std::string out = "\"";
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there, so
    // UTF-8 letters would turn into "?".
    for (char c : text.substr(0, 200)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (text.size() > 200) out += "...";
    return out + "\"";
}

// The explicit length keeps a NUL inside a JSON string visible, so the key and root checks can
// refuse it instead of seeing a shortened text.
std::string_view StringOf(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

// The item of one member, or none with the reason in `why`.
std::shared_ptr<DownloadItem> ReadItem(std::string_view name, const Value& v, const std::filesystem::path& persistent,
                                       std::vector<std::string>& dropped, std::string& why) {
    if (!v.IsObject()) {
        why = "is not an object";
        return nullptr;
    }
    auto item = std::make_shared<DownloadItem>();
    auto key = v.FindMember("m_Key");
    // The name must equal m_Key because ReadCachedList files the item under m_Key; otherwise two
    // differently named members could claim the same key.
    if (key == v.MemberEnd() || !key->value.IsString() || StringOf(key->value) != name) {
        why = "has no \"m_Key\" equal to its name";
        return nullptr;
    }
    item->m_Key = std::string(name);
    if (!CacheRules::IsValidKey(item->m_Key)) {
        why = "has a key that is not a relative path";
        return nullptr;
    }
    auto path = v.FindMember("m_Path");
    // Key and root are required and come first, since the hash checks below build a path from
    // both. The other members may be absent and then keep the defaults of DownloadItem.
    if (path == v.MemberEnd() || !path->value.IsString() || !CacheRules::IsValidRoot(StringOf(path->value))) {
        why = "has no valid cache root \"m_Path\"";
        return nullptr;
    }
    item->m_Path = std::string(StringOf(path->value));
    if (auto hash = v.FindMember("m_Hash"); hash != v.MemberEnd()) {
        if (!hash->value.IsString()) {
            why = "has an \"m_Hash\" that is not a string";
            return nullptr;
        }
        item->m_Hash = std::string(StringOf(hash->value));
        // An empty hash is accepted here and means that no version is wanted; Attempt refuses to
        // download such an item.
        if (!item->m_Hash.empty() && !CacheRules::CacheFile(persistent, item->m_Path, item->m_Key, item->m_Hash)) {
            why = "wants a hash that breaks the cache rules";
            return nullptr;
        }
    }
    if (auto crc = v.FindMember("m_Crc"); crc != v.MemberEnd()) {
        // IsUint refuses negative numbers, fractions and values above 4294967295, so GetUint below
        // cannot be asked for a number it does not hold.
        if (!crc->value.IsUint()) {
            why = "has an \"m_Crc\" that is not a 32-bit unsigned number";
            return nullptr;
        }
        item->m_Crc = crc->value.GetUint();
    }
    if (auto done = v.FindMember("m_IsDone"); done != v.MemberEnd()) {
        if (!done->value.IsBool()) {
            why = "has an \"m_IsDone\" that is not true or false";
            return nullptr;
        }
        item->m_IsDone = done->value.GetBool();
    }
    if (auto held = v.FindMember("m_CachedHash"); held != v.MemberEnd()) {
        if (!held->value.IsObject()) {
            why = "has an \"m_CachedHash\" that is not an object";
            return nullptr;
        }
        // A bad version costs only itself, not the entry. This loop comes after every check that
        // can refuse the entry, so a refused entry leaves no version lines behind. Versions are
        // added in the order of the text, which matters because DownloadItem::Attempt evicts the
        // first one.
        for (const auto& version : held->value.GetObject()) {
            const std::string hash(StringOf(version.name));
            if (!version.value.IsUint() || !CacheRules::CacheFile(persistent, item->m_Path, item->m_Key, hash)) {
                dropped.push_back("version " + Quoted(hash) + " of " + Quoted(name) +
                                  " breaks the cache rules or has no 32-bit CRC");
                continue;
            }
            if (!item->m_CachedHash.TryAdd(hash, version.value.GetUint()))
                dropped.push_back("version " + Quoted(hash) + " of " + Quoted(name) + " is listed twice");
        }
    }
    return item;
}

}  // namespace

CachedListRead ReadCachedList(std::string_view text, const std::filesystem::path& persistent) {
    CachedListRead read;
    rapidjson::Document doc;
    // Iterative: a deeply nested text cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        read.error = std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                     std::to_string(doc.GetErrorOffset());
        return read;
    }
    if (!doc.IsObject()) {
        read.error = "not a JSON object";
        return read;
    }
    for (const auto& member : doc.GetObject()) {
        // This view points into doc, which is gone when the function returns; everything kept from
        // it is copied into a std::string.
        const std::string_view name = StringOf(member.name);
        std::string why;
        auto item = ReadItem(name, member.value, persistent, read.dropped, why);
        if (!item) {
            read.dropped.push_back("entry " + Quoted(name) + " " + why);
            continue;
        }
        // emplace leaves an existing element alone, so the first of two members with the same name
        // wins.
        if (!read.items.emplace(item->m_Key, item).second)
            read.dropped.push_back("entry " + Quoted(name) + " is listed twice");
    }
    return read;
}

std::string WriteCachedList(const CachedItems& items) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    auto string = [&out](const std::string& s) { out.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); };
    out.StartObject();
    for (const auto& [key, item] : items) {
        // A null item has no fields to write, so its key is left out of the text altogether.
        if (!item) continue;
        string(key);
        out.StartObject();
        out.Key("m_Key");
        string(item->m_Key);
        out.Key("m_Path");
        string(item->m_Path);
        out.Key("m_CachedHash");
        out.StartObject();
        for (const auto& [hash, crc] : item->m_CachedHash) {
            string(hash);
            out.Uint(crc);
        }
        out.EndObject();
        out.Key("m_Hash");
        string(item->m_Hash);
        out.Key("m_Crc");
        out.Uint(item->m_Crc);
        out.Key("m_IsDone");
        out.Bool(item->m_IsDone);
        out.Key("RetryCount");
        out.Int(item->RetryCount());
        out.Key("TotalSize");
        out.Uint64(item->TotalSize());
        out.Key("CurrentSize");
        out.Uint64(item->CurrentSize());
        out.Key("Percent");
        const double percent = item->Percent();
        // RapidJSON's Writer refuses NaN and infinity by default and writes nothing for them,
        // which would leave "Percent" without a value and make the whole list unreadable.
        out.Double(std::isfinite(percent) ? percent : 0.0);
        out.EndObject();
    }
    out.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace Common::Utils
