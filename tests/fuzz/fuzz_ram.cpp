#include "app/player/ParseFile.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& text : fuzz::texts(data, size)) {
        for (const ParseInfo& e : ParseFile().ParseRAM(text)) {
            fuzz::require(e.origURL == e.Title && e.startTime == -1);
            fuzz::require(e.origURL.find('?') == std::string::npos);
        }
    }
    return 0;
}
