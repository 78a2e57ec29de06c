#pragma once
#include <optional>
#include <string>
#include <string_view>

// The names of downloads from the web: a "Content-Disposition" header's file name in each of its
// forms (filename="...", filename=token, filename*=charset''escaped in UTF-8 or Latin-1, the
// extended form preferred), or the last piece of the URL's path, always made into one safe
// local name.
namespace web {

// The file name a header value gives, as text (UTF-8), before it is made safe; nothing when it
// names none.
std::optional<std::string> fileNameOfContentDisposition(std::string_view header);

// The local name for a download of `url`: the header's file name when `contentDisposition` is
// the header of that URL's response and names one, else the URL's own last path piece. Header
// bytes that are not UTF-8 are read as Latin-1; a name whose Latin-1 reading is UTF-8 is read so
// (a UTF-8 name the engine handed on as Latin-1 characters); percent escapes are removed; only
// the last part of a path is kept, and the result is a plain name inside the Download folder.
std::string downloadFileName(const std::string& url, const std::optional<std::string>& contentDisposition);

// Whether bytes of the header were lost on their way (a web engine that takes header values as
// UTF-8 puts U+FFFD for those that are not, and may hand that on read as Latin-1).
bool hasLostBytes(std::string_view header);

}  // namespace web
