#include "app/player/ParseFile.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& text : fuzz::texts(data, size)) {
        auto entries = ParseFile().ParseCUEFilePath(text, "/media/Music");
        if (!entries) continue;
        for (const ParseInfo& e : *entries) {
            fuzz::require(e.startTime >= 0);
            fuzz::require(e.origURL.rfind("/media/Music", 0) == 0);
        }
    }
    return 0;
}
