#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text encodings an FTP server entry can name: the 40 names the server form offers, in its
// order, and what each name stands for. Names from a server (file names, link targets) are kept
// as the bytes the server sent and are only decoded for showing; the escapes of a location carry
// those bytes (kit::url::escapeBytes), so a file is always asked for by the name the server gave it.
namespace ftp {

// The 40 names, in the order the form offers them ("UTF-8" first, "Shift-JIS" last).
const std::vector<std::string>& encodingNames();
// Whether a text is exactly one of the 40 names (letter case included).
bool isEncodingName(std::string_view name);
// The character-set number a name stands for (the numbering of the phone's string library: UTF-8
// 0x08000100, GBK 0x0631, Shift_JIS X 0213 0x0629...). A name that is not one of the 40, or none,
// stands for UTF-8.
std::uint32_t percentEncoding(std::string_view name);
// The converter name (the C library's spelling; ICU's where the C library has none) for a name;
// UTF-8's for a name that is not one of the 40.
std::string converterName(std::string_view name);

// A name's bytes as text: decoded with the named encoding, or, when they are not valid in it, as
// UTF-8 when they are valid UTF-8 and as Latin-1 otherwise. Always valid UTF-8.
std::string decodeName(std::string_view raw, std::string_view encodingName);

}  // namespace ftp
