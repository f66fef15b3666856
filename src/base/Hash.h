#pragma once
// Content hashes used across layers: MD5 (catalog ".hash" files, bundle names)
// and CRC-32 (bundle integrity). Both stream, so large files use little memory.
#include <cstdint>
#include <memory>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace base {

std::string Md5Hex(std::string_view bytes);
Result<std::string> Md5FileHex(const std::filesystem::path& path);

uint32_t Crc32(std::string_view bytes, uint32_t running = 0);
Result<uint32_t> Crc32File(const std::filesystem::path& path);

// Incremental forms, for hashing while bytes arrive.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;
    void Update(std::string_view bytes);
    std::string FinishHex();

private:
    struct State;
    std::unique_ptr<State> state_;  // OpenSSL's EVP_MD_CTX is opaque
};

}  // namespace base
