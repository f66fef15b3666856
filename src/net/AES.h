#pragma once
// Common::Utils::AES: the cipher of the parameter block every server request
// carries and of enciphered server replies. AES in CBC mode with PKCS#7
// padding; cipher text travels as standard Base64.
//
// The key and initialisation vector are shared with the game's servers. They
// are build settings: "net.cipher_key" (the UTF-8 bytes are the key: 16, 24 or
// 32 bytes select AES-128/192/256) and "net.cipher_iv" (16 to 19 bytes, the
// first 16 are the IV), read once through engine::BuildSettings with the
// shipped pair as defaults, and never logged or put into an error text.
//
// Every operation returns a base::Result: bad Base64, a partial block, wrong
// padding (wrong key or IV) or a key/IV of a length the cipher does not take
// is an error value, never junk text and never an exception.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace engine {
class BuildSettings;
}

namespace Common::Utils {

class AES {
public:
    using Bytes = std::vector<uint8_t>;
    // Optional arguments: none or empty selects the configured default.
    // `salt` is accepted for callers that pass one and has no effect.
    using Text = std::optional<std::string_view>;

    static base::Result<std::string> Encrypt(std::string_view plainText, Text password = {}, Text salt = {},
                                             Text initialVector = {});
    static base::Result<Bytes> EncryptToBytes(std::string_view plainText, Text password = {}, Text salt = {},
                                              Text initialVector = {});
    static base::Result<Bytes> EncryptToBytes(std::span<const uint8_t> plainTextBytes, Text password = {},
                                              Text salt = {}, Text initialVector = {});

    // Base64 cipher text -> plain text. Blanks are read as "+" (a "+" that a URL
    // decoder turned into a blank), and NUL characters at the end are removed.
    static base::Result<std::string> Decrypt(std::string_view cipherText, Text password = {}, Text salt = {},
                                             Text initialVector = {});
    static base::Result<std::string> Decrypt(std::span<const uint8_t> cipherTextBytes, Text password = {},
                                             Text salt = {}, Text initialVector = {});

    // Takes the default key and IV from `settings` ("net.cipher_key",
    // "net.cipher_iv"). Without a call, the first use reads them from the
    // environment (BuildSettings{}) with the shipped defaults. Returns an error
    // when a configured value has a length the cipher cannot use; operations
    // with the defaults then fail with that error too.
    static base::Status Configure(const engine::BuildSettings& settings);

    static constexpr std::string_view kKeySetting = "net.cipher_key";
    static constexpr std::string_view kIvSetting = "net.cipher_iv";
};

}  // namespace Common::Utils
