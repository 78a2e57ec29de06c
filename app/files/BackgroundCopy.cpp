#include "app/files/BackgroundCopy.h"

#include <mutex>
#include <set>

#include "app/files/FileNaming.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Thread.h"

namespace files {

namespace {
std::mutex reservedMutex;
std::set<std::string>& reservedTargets() {
    static auto* names = new std::set<std::string>();
    return *names;
}
}  // namespace

void copyInBackground(const std::string& source, const std::string& target,
                      std::function<void(const std::string& finalTarget, bool copied)> done) {
    kit::Thread::background("qv-copy", [source, target, done = std::move(done)] {
        std::string finalTarget;
        {
            std::lock_guard lock(reservedMutex);
            finalTarget = freeCopyPath(target, kit::text::pathExtension(source), [](const std::string& path) {
                return reservedTargets().count(path) > 0 || kit::FileManager::fileExists(path);
            });
            if (!finalTarget.empty()) reservedTargets().insert(finalTarget);
        }
        std::error_code ec;
        bool copied = !finalTarget.empty() && kit::FileManager::copyItem(source, finalTarget, &ec);
        // What a failed copy made is removed; a name someone else took meanwhile is left alone.
        if (!copied && !finalTarget.empty() && ec != std::errc::file_exists) kit::FileManager::removeItem(finalTarget);
        {
            std::lock_guard lock(reservedMutex);
            reservedTargets().erase(finalTarget);
        }
        kit::dispatchMain([done, finalTarget, copied] { done(finalTarget, copied); });
    });
}

}  // namespace files
