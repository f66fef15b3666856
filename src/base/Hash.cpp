/*
 * Computes MD5 and CRC-32 over memory or files. The file versions pass chunks from one shared
 * reader into the same incremental code that serves in-memory data, so both give the same result
 * for the same bytes. An open or read error is returned in place of a hash.
 */
#include "base/Hash.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <fstream>
#include <vector>

#include "base/Strings.h"

namespace base {

struct Md5Stream::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Md5Stream::Md5Stream() : state_(std::make_unique<State>()) {
    EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr);
}

Md5Stream::~Md5Stream() = default;

void Md5Stream::Update(std::string_view bytes) { EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()); }

std::string Md5Stream::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->ctx, digest, &length);
    // Finalizing ends the digest, so the context is started again and the object can hash a new
    // message.
    EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr);
    return ToHex(digest, length);
}

std::string Md5Hex(std::string_view bytes) {
    Md5Stream md5;
    md5.Update(bytes);
    return md5.FinishHex();
}

namespace {
template <typename Fn>
Status ForEachChunk(const std::filesystem::path& path, Fn&& fn) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path.string());
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = in.gcount();
        // The last read usually falls short and puts the stream in a failed state, yet gcount
        // still reports the bytes it delivered.
        if (got > 0) fn(std::string_view(buffer.data(), static_cast<size_t>(got)));
    }
    if (in.bad()) return Fail("read error in " + path.string());
    return Ok();
}
}  // namespace

Result<std::string> Md5FileHex(const std::filesystem::path& path) {
    Md5Stream md5;
    auto status = ForEachChunk(path, [&](std::string_view chunk) { md5.Update(chunk); });
    if (!status) return Fail(status.error());
    return md5.FinishHex();
}

// Pass the previous result as `running` to continue a checksum: "ab" from 0 equals "b" continued
// from the result of "a". Empty input returns `running` unchanged.
uint32_t Crc32(std::string_view bytes, uint32_t running) {
    uLong crc = running;
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        // zlib takes a uInt length, which can be narrower than size_t, so larger buffers go in
        // steps of 1 GiB.
        uInt step = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, data, step);
        data += step;
        left -= step;
    }
    return static_cast<uint32_t>(crc);
}

Result<uint32_t> Crc32File(const std::filesystem::path& path) {
    uint32_t crc = 0;
    auto status = ForEachChunk(path, [&](std::string_view chunk) { crc = Crc32(chunk, crc); });
    if (!status) return Fail(status.error());
    return crc;
}

}  // namespace base
