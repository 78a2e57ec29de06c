#pragma once
#include <memory>
#include <string>

namespace servers {

// What the upload connections tell the Wi-Fi transfer screen about an upload. They call it from
// their server threads; the screen hands its updates to the main thread.
class UploadProgressObserver {
public:
    virtual ~UploadProgressObserver() = default;
    virtual void showUploadView(const std::string& fileName) = 0;
    virtual void showUploadProgressViewUploadPrecent(const std::string& text, float fraction) = 0;
    virtual void dismissUploadView() = 0;
};

// The screen registers itself; it is held weakly, so a screen that is gone is not called.
void setUploadProgressObserver(std::weak_ptr<UploadProgressObserver> observer);
std::shared_ptr<UploadProgressObserver> uploadProgressObserver();

}  // namespace servers
