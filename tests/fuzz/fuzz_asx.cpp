#include "app/player/ParseFile.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& text : fuzz::texts(data, size)) {
        for (const ParseInfo& e : ParseFile().ParseASX(text)) {
            fuzz::require(!e.origURL.empty() && e.Title.empty() && e.startTime == -1);
        }
    }
    return 0;
}
