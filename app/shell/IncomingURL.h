#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/URL.h"

// What a URL handed over by another program becomes: the hand-over of a new engine player
// screen, or nothing. Documents from outside the app's folders are first copied into the media
// root's "Inbox" under a safe name.
class IncomingURL {
public:
    struct Handover {
        bool push = false;  // false: nothing is pushed
        std::optional<kit::URL> url;
        std::optional<std::string> filePath;
        std::optional<std::string> appCallBack;
    };

    // Reads the URL (the Dropbox sign-in return is the caller's); a stream address goes to the
    // front of the recent-URL list, without user name and password.
    static Handover resolve(const std::string& urlText);

    // "[a-zA-Z]+://" anywhere in the text, letters in either case.
    static bool isStreamAddress(std::string_view text);
    // "http//host" becomes "http://host": a ":" before the first "//" when it has none.
    static std::string insertSchemeColon(std::string text);
    // Takes the "appCallback=" parameter out of the text and returns its value.
    static std::optional<std::string> takeAppCallback(std::string& text);
    static void rememberRecentURL(const std::string& address);

    // Copies a file from elsewhere into the media root's "Inbox": the name is the file's last
    // path component, refused when it is empty, ".", ".." or holds a NUL, and numbered ("2 a.mp4")
    // when taken. Only regular files (links followed). Returns the new path.
    static std::optional<std::string> importDocument(const std::string& sourcePath);
};
