#pragma once
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// What an extraction did.
struct ExtractionResult {
    bool opened = false;    // the archive could be read at all
    bool complete = false;  // every entry was read; false when it stopped at a damaged or unreadable entry
    int written = 0;        // files, folders and links made
    int refused = 0;        // entries that would have landed outside the folder, or through a link
};

// The folder an archive is extracted into. Everything an archive names lands inside it or is
// refused: names that are absolute or climb with "..", links that lead out of the folder (or back
// up to one of the link's own folders), and anything that would be written through a link. The
// folder is made on first use. An existing item is never replaced: a clashing file or link gets
// the file manager's numbered name ("clip-1.mp4"). A file appears under its name only once all
// of its bytes are written, so a damaged archive leaves no half-written file behind.
//
// Used by one thread at a time.
class ExtractionFolder {
public:
    enum class Status { Written, Refused, Failed };

    explicit ExtractionFolder(std::string path);
    ~ExtractionFolder();
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;

    const std::string& path() const { return root; }

    // The components of an entry's name inside the folder ("a//./b/" gives a, b); nothing when
    // the name is absolute, contains "..", is not UTF-8 or names the folder itself.
    static std::optional<std::vector<std::string>> relativeComponents(std::string_view entryName);

    Status makeDirectory(std::string_view entryName);
    Status makeSymbolicLink(std::string_view entryName, std::string_view linkTarget);
    // A hard link to a regular file extracted before (or already in the folder).
    Status makeHardLink(std::string_view entryName, std::string_view existingEntryName);

    // A file being written. Its bytes go to a file without a name (or a hidden temporary one on
    // file systems that cannot do that); commit() gives it its name. Destroying it uncommitted
    // removes every trace.
    class PendingFile {
    public:
        ~PendingFile();
        bool write(const void* bytes, std::size_t size);
        Status commit(std::optional<std::time_t> modificationTime);

    private:
        friend class ExtractionFolder;
        PendingFile() = default;
        ExtractionFolder* owner = nullptr;
        int dirFd = -1;
        int fd = -1;
        std::string name;      // the name the file should get
        std::string tempName;  // the hidden name while it is written, when it has one
        std::string entryKey;
        std::string parentRelative;
        bool committed = false;
    };
    // A file at the entry's name; nothing (with the reason in `status`) when it cannot be made there.
    std::unique_ptr<PendingFile> beginFile(std::string_view entryName, Status& status);

    // Counts an entry that the archive's reader refuses itself (a kind of item never made).
    Status refuseEntry();

    int written() const { return writtenCount; }
    int refused() const { return refusedCount; }

private:
    bool openRoot();
    // An open descriptor of the folder that holds the entry (made when `create`), or -1 with the
    // reason in `status`. Never passes through a link.
    int openParent(const std::vector<std::string>& components, bool create, Status& status);
    // Links `make(name)` under the first free name; the name used, or nothing.
    template <class Make>
    std::optional<std::string> placeUnderFreeName(const std::string& name, Make make);

    std::string root;
    int rootFd = -1;
    bool rootFailed = false;
    int writtenCount = 0;
    int refusedCount = 0;
    // Entry name (components joined by "/") -> path of what was written for it, inside the folder.
    std::map<std::string, std::string> placed;
};

}  // namespace files
