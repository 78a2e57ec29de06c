#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/URL.h"

// Where each item was left: the settings dictionary "RememberTimeDict" from an item's resume key
// to its position as a fraction of its length. Both players and the application delegate write
// it; a value of 0.99 or more means the item was finished and starts again from its beginning.
// Every write saves the settings store at once. Main thread.
class ResumeTable {
public:
    static constexpr float kFinished = 0.99f;

    // The key of an item: a local item's file name (the text after the last "/"); a remote
    // item's URL text without any user name, password or access token, also inside a relay
    // URL's "src" value. Nothing when there is no file or no URL.
    static std::optional<std::string> resumeKey(bool isBrowserFile, const std::optional<kit::URL>& url,
                                                const std::optional<std::string>& localFile);
    static std::string keyForURL(std::string_view urlText);

    static void store(const std::string& key, float fraction);
    // The stored fraction when it is below 0.99; 0 for a finished item, a missing entry or a
    // value that is not a number.
    static float fractionToResume(const std::string& key);
    // The same for a local file name, first moving a position kept by older versions as a
    // top-level number under the name into the table.
    static float fractionToResumeMovingLegacy(const std::string& fileName);
};
