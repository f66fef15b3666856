#pragma once
// Hex text for the sproto tests: "0300 0000 1c00" (spaces, '|' and brackets ignored).
#include <cctype>
#include <string>
#include <string_view>

#include "base/Strings.h"

namespace sproto_test {

inline std::string FromHex(std::string_view hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string Hex(std::string_view bytes) {
    return base::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Normalises expected hex text for comparison with Hex().
inline std::string Norm(std::string_view hex) { return Hex(FromHex(hex)); }

}  // namespace sproto_test
