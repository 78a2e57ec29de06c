#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/StringEncoding.h"

namespace fuzz {

// The texts a parser can be handed for these bytes: the bytes themselves (text from elsewhere
// need not be valid UTF-8) and the file's decoding as the players read it.
inline std::vector<std::string> texts(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out{std::string(bytes)};
    auto decoded = kit::stringFromBytesDetectingEncoding(bytes);
    if (!decoded) decoded = kit::stringFromBytes(bytes, kit::kASCIIStringEncoding);
    if (decoded && *decoded != bytes) out.push_back(*decoded);
    return out;
}

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
