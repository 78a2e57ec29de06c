#pragma once
#include <string>

#include "kit/foundation/Value.h"

namespace kit {

// An error of the media framework (the phone's NSError as AVFoundation reports it). A
// localizedFailureReason is present when the medium itself cannot be played (a format the
// framework does not take, damaged data), and absent when it could not be reached (a missing
// file, a network failure): callers tell the two apart by it.
struct MediaError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;

    bool hasFailureReason() const { return !localizedFailureReason.empty(); }
    // As the "error" entry of a notification's user info.
    Value userInfo() const {
        return Value::dictionary({{"domain", Value(domain)},
                                  {"code", Value(code)},
                                  {"NSLocalizedDescription", Value(localizedDescription)},
                                  {"NSLocalizedFailureReason", Value(localizedFailureReason)}});
    }
};

}  // namespace kit
