#include "app/player/ParseFile.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& text : fuzz::texts(data, size)) {
        for (const ParseInfo& e : ParseFile().ParseM3U(text)) {
            fuzz::require(!e.origURL.empty() && e.startTime == -1);
            // A location is escaped whenever it needs it, so none holds a space any more.
            fuzz::require(e.origURL.find(' ') == std::string::npos);
        }
    }
    return 0;
}
