#pragma once
#include <functional>
#include <string>

namespace files {

// The paste's copy of one item, on a thread of its own. The thread picks the free name for the
// target (" copy" added until the name is free, as freeCopyPath does); names picked by copies
// still running count as taken, so two copies never pick the same one. A copy that fails is
// removed again, so no truncated duplicate is left looking like a copy. `done` runs on the main
// thread with the name used and whether the copy succeeded.
void copyInBackground(const std::string& source, const std::string& target,
                      std::function<void(const std::string& finalTarget, bool copied)> done);

}  // namespace files
