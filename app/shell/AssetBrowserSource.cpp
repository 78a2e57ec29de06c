#include "app/shell/AssetBrowserSource.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"

namespace {

namespace fs = std::filesystem;

// Bounds of one walk, so that a huge or looping tree cannot hold the queue for long.
constexpr int kMaximumDepth = 16;
constexpr std::size_t kMaximumFolders = 2000;
constexpr std::size_t kMaximumItems = 100000;

std::string realPath(const std::string& path) {
    std::error_code ec;
    auto real = fs::canonical(path, ec);
    return ec ? std::string() : real.string();
}

bool isSameOrInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && kit::text::hasPrefix(path, folder) && path[folder.size()] == '/');
}

struct Walk {
    std::uint64_t type;
    std::string videoWord;
    std::set<std::string> visited;
    AssetBrowserSource::Enumeration out;

    void folder(const std::string& path, int depth) {
        if (depth > kMaximumDepth || out.folders.size() >= kMaximumFolders) return;
        const std::string real = realPath(path);
        if (real.empty() || !visited.insert(real).second) return;  // gone, or reached again through a link
        out.folders.push_back(path);
        std::error_code ec;
        auto names = kit::FileManager::contentsOfDirectory(path, &ec);
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return kit::text::compareLocalizedStandard(a, b) < 0; });
        std::vector<std::string> folders;
        for (const auto& name : names) {
            if (name.empty() || name.front() == '.') continue;
            const std::string child = path + "/" + name;
            if (fs::is_directory(child, ec)) {
                folders.push_back(child);
                continue;
            }
            if (!fs::is_regular_file(child, ec) || !AssetBrowserSource::isLibraryFile(type, name)) continue;
            if (out.items.size() >= kMaximumItems) return;
            item(child);
        }
        for (const auto& sub : folders) folder(sub, depth + 1);
    }

    void item(const std::string& path) {
        const kit::URL url = kit::URL::fileURL(path);
        if (type == AssetBrowserSource::kCameraRoll) {
            // Titles run Video 1, Video 2... across every folder.
            const std::string title = kit::text::format("%@ %i", videoWord, out.items.size() + 1);
            out.items.push_back(AssetBrowserItem::initWithURL(url, title));
        } else {
            // No library holds titles here: the file name stands until the file's own title is read.
            out.items.push_back(AssetBrowserItem::initWithURL(url));
        }
    }
};

}  // namespace

std::shared_ptr<AssetBrowserSource> AssetBrowserSource::assetBrowserSourceOfType(std::uint64_t type) {
    return std::make_shared<AssetBrowserSource>(type);
}

AssetBrowserSource::AssetBrowserSource(std::uint64_t type)
    : sourceType(type), enumerationQueue(std::make_unique<kit::OperationQueue>("Browser Enumeration Queue")) {
    sourceName = nameForSourceType();
}

AssetBrowserSource::~AssetBrowserSource() {
    monitors.clear();
    // Waits for a walk under way; its result finds no source any more.
    enumerationQueue.reset();
}

std::string AssetBrowserSource::nameForSourceType() const {
    if (sourceType == kCameraRoll) return kit::localized("Camera Roll");
    if (sourceType == kIPodLibrary) return kit::localized("iPod Library");
    return {};
}

bool AssetBrowserSource::isLibraryFile(std::uint64_t type, std::string_view name) {
    const std::string ext = kit::text::lowercaseASCII(kit::text::pathExtension(name));
    // What the platform movie player takes: the QuickTime family, MP3 and AAC.
    static const std::set<std::string, std::less<>> videos = {"mp4", "mov", "m4v"};
    static const std::set<std::string, std::less<>> music = {"mp3", "m4a", "aac", "m4r", "mp4", "m4v", "mov"};
    if (type == kCameraRoll) return videos.contains(ext);
    if (type == kIPodLibrary) return music.contains(ext);
    return false;
}

std::vector<std::string> AssetBrowserSource::libraryFolders(std::uint64_t type) {
    using Kind = kit::Paths::UserDirectory;
    std::vector<std::optional<std::string>> candidates;
    if (type == kCameraRoll) candidates = {kit::Paths::userDirectory(Kind::Pictures), kit::Paths::userDirectory(Kind::Videos)};
    if (type == kIPodLibrary) candidates = {kit::Paths::userDirectory(Kind::Music)};
    std::vector<std::string> folders, reals;
    for (const auto& c : candidates) {
        if (!c) continue;
        const std::string real = realPath(*c);
        if (real.empty()) continue;
        bool covered = false;
        for (const auto& r : reals) covered = covered || isSameOrInside(real, r);
        if (covered) continue;
        // A folder that holds one listed before takes its place.
        for (std::size_t i = 0; i < reals.size();) {
            if (isSameOrInside(reals[i], real)) {
                reals.erase(reals.begin() + std::ptrdiff_t(i));
                folders.erase(folders.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        reals.push_back(real);
        folders.push_back(*c);
    }
    return folders;
}

AssetBrowserSource::Enumeration AssetBrowserSource::enumerate(std::uint64_t type, const std::vector<std::string>& roots,
                                                               const std::string& videoWord) {
    Walk walk{type, videoWord, {}, {}};
    for (const auto& root : roots) walk.folder(root, 0);
    return std::move(walk.out);
}

void AssetBrowserSource::buildSourceLibrary() {
    if (haveBuiltSourceLibrary || (sourceType != kCameraRoll && sourceType != kIPodLibrary)) return;
    haveBuiltSourceLibrary = true;
    if (sourceType == kIPodLibrary) receivingIPodLibraryNotifications = true;
    enumerateAgain();
}

void AssetBrowserSource::enumerateAgain(bool onlyChanges) {
    // One walk waiting is enough: it sees every change made before it starts.
    if (enumerationQueued->exchange(true)) {
        if (!onlyChanges && queuedOnlyChanges) *queuedOnlyChanges = false;
        return;
    }
    queuedOnlyChanges = std::make_shared<bool>(onlyChanges);
    enumerationQueue->addOperation([weak = kit::weak(this), type = sourceType, queued = enumerationQueued,
                                    onlyChanges = queuedOnlyChanges,
                                    word = kit::localized("Video")](const kit::Operation& operation) {
        queued->store(false);
        if (operation.isCancelled()) return;
        auto result = std::make_shared<Enumeration>(enumerate(type, libraryFolders(type), word));
        kit::dispatchMain([weak, result, onlyChanges] {
            auto self = weak.lock();
            if (!self) return;
            self->watch(result->folders);
            if (*onlyChanges && self->sameItems(result->items)) return;
            self->updateBrowserItemsAndSignalDelegate(std::move(result->items));
        });
    });
}

bool AssetBrowserSource::sameItems(const std::vector<std::shared_ptr<AssetBrowserItem>>& items) const {
    return std::equal(items.begin(), items.end(), assetBrowserItems.begin(), assetBrowserItems.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
}

void AssetBrowserSource::watch(const std::vector<std::string>& folders) {
    std::vector<std::unique_ptr<kit::FileMonitor>> kept;
    bool added = false;
    for (const auto& folder : folders) {
        auto old = std::find_if(monitors.begin(), monitors.end(),
                                [&](const std::unique_ptr<kit::FileMonitor>& m) { return m && m->folder() == folder; });
        if (old != monitors.end()) {
            kept.push_back(std::move(*old));
            continue;
        }
        kept.push_back(std::make_unique<kit::FileMonitor>(folder, [weak = kit::weak(this)] {
            if (auto self = weak.lock()) self->enumerateAgain();
        }));
        added = true;
    }
    monitors = std::move(kept);
    // A folder watched only now may have changed after the walk read it and before its monitor
    // existed: one more walk sees that. It finds no new folder unless one came meanwhile, and
    // tells the delegate only of items that differ.
    if (added) enumerateAgain(true);
}

void AssetBrowserSource::updateBrowserItemsAndSignalDelegate(std::vector<std::shared_ptr<AssetBrowserItem>> items) {
    assetBrowserItems = std::move(items);
    if (auto* d = delegate()) d->assetBrowserSourceItemsDidChange(*this);
}
