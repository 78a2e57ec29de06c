#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/net/RemoteFile.h"

// What the share browsers (SMB, and the AFP and NFS browsers after it) share: the file-entry
// record, the hide rules, the sort rules, the size text, the playable names and the URL forms.
namespace share {

// "Empty", "%qu bytes", "%.1f KB", "%.2f MB", "%.3f GB".
std::string formattedFileSize(std::uint64_t size);

// Hidden: ".", "..", names beginning with "."; administrative shares ("C$", "IPC$", "$x");
// "System Volume Information...".
bool isFileToHide(std::string_view name);

// The 42 extensions the engine player takes (m3u8 and m3u among them).
bool isPowerPlayerSupport(std::string_view name);
// The 40 the play-all lists take (without m3u8 and m3u).
bool isPlayAllMedia(std::string_view name);
// The platform player's types: mp4, mov, m4v, m4r, m4a, mp3, aac.
bool isQuickTimeSupport(std::string_view name);

// The file-entry record of a listed entry below a level's URL. Files get their size and date
// (and, when browsing, their size and date texts).
kit::Value fileRecord(const kit::net::RemoteEntry& entry, const std::string& levelURL, bool browsing);
bool isFolderRecord(const kit::Value& record);  // "showIndicator" is not "NO"

// Sorts folder and file records by a "SambaSortFileKey" value (0 to 5; 6 and anything else keep
// the order given).
void sortRecords(std::vector<kit::Value>& records, long long sortType);
// The same order for listed entries (the collecting walks): folders have no date or size.
bool entryLess(const kit::net::RemoteEntry& a, const kit::net::RemoteEntry& b, long long sortType);

// The row picture of a file name ("avi.png", "mkv.png"... "file.png").
std::string imageNameFor(std::string_view name);

// An SMB URL without the user name, password and "@" that follow "smb://" (Copy URL).
std::string withoutLogin(std::string_view url);
// The workgroup form for playback: "smb://" workgroup ";" followed by the URL after "smb://".
std::string withWorkgroup(std::string_view url, std::string_view workgroup);

}  // namespace share
