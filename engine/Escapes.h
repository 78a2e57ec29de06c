#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// "%XX" escapes (either case) replaced by their bytes, and "+" by a space when asked. A "%" not
// followed by two hexadecimal digits is copied as it is, or gives nothing when `strict`.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace, bool strict);

}  // namespace engine
