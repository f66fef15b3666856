#pragma once
// A fuzz target for the cipher of server replies (AES::Decrypt) and the Base64
// it travels in, shaped for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return Common::Utils::Testing::CipherFuzzOne(data, size);
//   }
//
// The input is read as Base64 (strict, and with blanks read as "+"), as cipher
// text and as cipher bytes, each with the configured key and with a 128-bit key.
// Base64 that decodes must be the one encoding of its bytes; a plain text that
// decrypts must encrypt again to cipher text that decrypts to it; every refusal
// is an error value. A broken rule aborts with a message on stderr. Always returns 0.
#include <cstddef>
#include <cstdint>

namespace Common::Utils::Testing {

int CipherFuzzOne(const uint8_t* data, size_t size);

}  // namespace Common::Utils::Testing
