// HTTPManager: the ciphered request parameters and the deciphered reply text.
#include "net/HTTPManager.h"

#include "base/Strings.h"
#include "engine/core/Log.h"
#include "net/AES.h"
#include "net/HTTPRequestDone.h"

using engine::Log;
using httpdetail::HasError;

base::Result<std::string> HTTPManager::EncodeParams(const Table& _params) {
    size_t size = 2;
    for (const auto& [key, value] : _params) size += key.size() + value.size() + 6;
    std::string json;
    json.reserve(size);
    json += '{';
    bool first = true;
    for (const auto& [key, value] : _params) {
        if (!first) json += ',';
        first = false;
        json += '"';
        base::AppendJsonEscaped(json, key);
        json += "\":\"";
        base::AppendJsonEscaped(json, value);
        json += '"';
    }
    json += '}';
    auto cipher = Common::Utils::AES::Encrypt(json);
    if (!cipher) return base::Fail("EncodeParams failed: " + cipher.error());
    return base::ReplaceAll(*cipher, "+", "%2B");
}

base::Result<std::optional<std::string>> HTTPManager::DecodeResultText(const Request& uwr, bool enableAES) {
    if (!uwr) return base::Fail("DecodeResult: there is no request");
    if (!uwr->isDone()) return base::Fail("DecodeResult: the request has not finished");
    if (HasError(*uwr)) {
        Log::Error(ForLog(uwr->error()));
        return std::optional<std::string>();
    }
    std::string text = uwr->text();
    if (base::TrimView(text).empty()) return std::optional<std::string>();
    if (enableAES) {
        auto plain = Common::Utils::AES::Decrypt(std::string_view(text));
        if (!plain) return base::Fail("DecodeResult: the reply does not decipher: " + plain.error());
        text = std::move(plain).value();
    }
    if (debugLog_) Log::Info("result->" + ForLog(text));
    return std::optional<std::string>(std::move(text));
}
