/*
 * Turns reply text into a rapidjson document and checks its top-level kind, so that
 * ParseJsonRecord reads fields only from an object.
 */
#include "net/JsonRecord.h"

#include <rapidjson/error/en.h>

#include "base/Strings.h"

namespace Common::Utils::detail {

base::Status ParseJsonText(std::string_view text, rapidjson::Document& doc, bool& none) {
    none = false;
    if (base::StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark some servers send
    // rapidjson reports blank text as a parse error, so it must be caught before Parse.
    if (base::TrimView(text).empty()) {
        none = true;
        return base::Ok();
    }
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        // The offset counts from after a removed byte-order mark: offset 0 is then byte 3 of the
        // text passed in.
        return base::Fail("invalid JSON at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                          rapidjson::GetParseError_En(doc.GetParseError()));
    }
    if (doc.IsNull()) {
        none = true;
        return base::Ok();
    }
    if (!doc.IsObject()) return base::Fail("the JSON reply is not an object");
    return base::Ok();
}

}  // namespace Common::Utils::detail
