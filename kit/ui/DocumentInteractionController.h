#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/ActionSheet.h"

namespace kit {

class DocumentInteractionController;
class ViewController;

class DocumentInteractionControllerDelegate : public virtual Object {
public:
    virtual ViewController* documentInteractionControllerViewControllerForPreview(DocumentInteractionController&) {
        return nullptr;
    }
    virtual void documentInteractionControllerWillPresentOptionsMenu(DocumentInteractionController&) {}
    virtual void documentInteractionControllerDidDismissOptionsMenu(DocumentInteractionController&) {}
    virtual void documentInteractionControllerWillBeginSendingToApplication(DocumentInteractionController&,
                                                                           const std::string&) {}
    virtual void documentInteractionControllerDidEndSendingToApplication(DocumentInteractionController&,
                                                                         const std::string&) {}
};

// "Open in": a menu for one local file whose choice hands the file to the desktop's opener (the
// program the desktop opens that kind of file with). The opener is a hook: tests install their
// own; without one the desktop's default application for the file is launched. Only existing
// regular files are handed over, as a path, never through a shell.
class DocumentInteractionController : public virtual Object, private ActionSheetDelegate {
public:
    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(std::string fileURL);
    explicit DocumentInteractionController(std::string fileURL = {});
    ~DocumentInteractionController() override;

    const std::string& URL() const { return url; }
    void setURL(std::string fileURL);
    std::string path() const;  // the local path of the file URL ("" when it is none)
    std::string name() const;
    DocumentInteractionControllerDelegate* delegate() const { return dicDelegate.get(); }
    void setDelegate(DocumentInteractionControllerDelegate* d) {
        dicDelegate = WeakRef<DocumentInteractionControllerDelegate>(d);
    }

    // False (and nothing shown) when the URL is no existing local file or nothing can open it.
    bool presentOptionsMenuFromRectInViewAnimated(const Rect& rect, View* view, bool animated);
    bool presentOpenInMenuFromRectInViewAnimated(const Rect& rect, View* view, bool animated);
    bool presentOptionsMenuFromBarButtonItemAnimated(BarButtonItem* item, bool animated);
    void dismissMenuAnimated(bool animated);
    bool isMenuVisible() const;

    // The opener: answers whether it took the file. The name is what the menu shows.
    using Opener = std::function<bool(const std::string& path)>;
    static void setOpener(Opener opener, std::string applicationName = "Default Application");
    static bool canOpenFiles();
    static const char* openInTitle() { return "Open in "; }

private:
    bool presentMenu(const std::function<void(ActionSheet&)>& show);
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int index) override;
    void actionSheetDidDismissWithButtonIndex(ActionSheet& sheet, int index) override;
    std::string url;
    WeakRef<DocumentInteractionControllerDelegate> dicDelegate;
    std::shared_ptr<ActionSheet> menu;
};

}  // namespace kit
