#pragma once
#include <cstdint>
#include <string>

// One entry of a playlist file, as the parsers of ParseFile make it and the play queues and the
// in-player play list read it.
struct ParseInfo {
    std::string origURL;         // a URL text or a file path, as the playlist gives it
    std::string Title;           // the title to show; empty when the playlist gives none
    std::int64_t startTime = -1; // whole seconds into the file (CUE tracks); -1 for none

    bool operator==(const ParseInfo&) const = default;
};
