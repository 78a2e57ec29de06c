#include "kit/ui/Pasteboard.h"

namespace kit {

Pasteboard& Pasteboard::generalPasteboard() {
    static Pasteboard p;
    return p;
}

void Pasteboard::setString(std::string s) {
    text = std::move(s);
    ++changes;
    if (handler) handler(*text);
}

void Pasteboard::clear() {
    text.reset();
    ++changes;
}

}  // namespace kit
