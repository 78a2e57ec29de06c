#pragma once
#include <ostream>

#include "app/player/ParseInfo.h"

// Readable entries in failure messages.
inline void PrintTo(const ParseInfo& e, std::ostream* os) {
    *os << "{\"" << e.origURL << "\", \"" << e.Title << "\", " << e.startTime << "}";
}
