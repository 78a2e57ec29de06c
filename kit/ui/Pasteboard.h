#pragma once
#include <functional>
#include <optional>
#include <string>

#include "kit/ui/Object.h"

namespace kit {

// The general pasteboard ("Copy URL"). The presenter follows changes (to put the text on the
// desktop's clipboard) through the change handler.
class Pasteboard : public virtual Object {
public:
    static Pasteboard& generalPasteboard();

    std::optional<std::string> string() const { return text; }
    void setString(std::string s);
    void setChangeHandler(std::function<void(const std::string&)> h) { handler = std::move(h); }
    int changeCount() const { return changes; }
    void clear();

private:
    std::optional<std::string> text;
    std::function<void(const std::string&)> handler;
    int changes = 0;
};

}  // namespace kit
