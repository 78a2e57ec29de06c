#include "kit/ui/DocumentInteractionController.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include "kit/foundation/URL.h"

namespace kit {

namespace {
struct OpenerState {
    DocumentInteractionController::Opener opener;
    std::string name = "Default Application";
};
OpenerState& state() {
    static OpenerState s;
    return s;
}

bool desktopOpen(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    GError* err = nullptr;
    bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &err);
    if (err) g_error_free(err);
    g_free(uri);
    g_object_unref(file);
    return ok;
}
}  // namespace

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    std::string fileURL) {
    return std::make_shared<DocumentInteractionController>(std::move(fileURL));
}

DocumentInteractionController::DocumentInteractionController(std::string fileURL) : url(std::move(fileURL)) {}

DocumentInteractionController::~DocumentInteractionController() {
    if (menu && menu->isPresented()) menu->dismissWithClickedButtonIndexAnimated(menu->cancelButtonIndex(), false);
}

void DocumentInteractionController::setURL(std::string fileURL) { url = std::move(fileURL); }

std::string DocumentInteractionController::path() const {
    auto u = kit::URL::parse(url);
    if (!u || !u->isFileURL()) return {};
    return u->pathDecoded();
}

std::string DocumentInteractionController::name() const {
    std::string p = path();
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

void DocumentInteractionController::setOpener(Opener opener, std::string applicationName) {
    state().opener = std::move(opener);
    state().name = std::move(applicationName);
}

bool DocumentInteractionController::canOpenFiles() {
    if (state().opener) return true;
    // Without a display nothing on the desktop can show the file.
    return g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY");
}

bool DocumentInteractionController::presentMenu(const std::function<void(ActionSheet&)>& show) {
    std::string p = path();
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !canOpenFiles()) return false;
    if (menu && menu->isPresented()) menu->dismissWithClickedButtonIndexAnimated(menu->cancelButtonIndex(), false);
    if (auto* d = dicDelegate.get()) d->documentInteractionControllerWillPresentOptionsMenu(*this);
    menu = std::make_shared<ActionSheet>(name(), static_cast<ActionSheetDelegate*>(this), "Cancel", std::nullopt,
                                         std::vector<std::string>{openInTitle() + state().name});
    show(*menu);
    return menu->isPresented();
}

bool DocumentInteractionController::presentOptionsMenuFromRectInViewAnimated(const Rect& rect, View* view, bool animated) {
    return presentMenu([&](ActionSheet& s) { s.showFromRectInViewAnimated(rect, view, animated); });
}

bool DocumentInteractionController::presentOpenInMenuFromRectInViewAnimated(const Rect& rect, View* view, bool animated) {
    return presentOptionsMenuFromRectInViewAnimated(rect, view, animated);
}

bool DocumentInteractionController::presentOptionsMenuFromBarButtonItemAnimated(BarButtonItem* item, bool animated) {
    return presentMenu([&](ActionSheet& s) { s.showFromBarButtonItemAnimated(item, animated); });
}

void DocumentInteractionController::dismissMenuAnimated(bool animated) {
    if (menu && menu->isPresented()) menu->dismissWithClickedButtonIndexAnimated(menu->cancelButtonIndex(), animated);
}

bool DocumentInteractionController::isMenuVisible() const { return menu && menu->isPresented(); }

void DocumentInteractionController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int index) {
    if (index == sheet.cancelButtonIndex() || index < 0) return;
    std::string p = path();
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::string app = state().name;
    auto token = lifeToken();
    if (auto* d = dicDelegate.get()) d->documentInteractionControllerWillBeginSendingToApplication(*this, app);
    bool ok = state().opener ? state().opener(p) : desktopOpen(p);
    if (token.expired()) return;
    if (ok)
        if (auto* d = dicDelegate.get()) d->documentInteractionControllerDidEndSendingToApplication(*this, app);
}

void DocumentInteractionController::actionSheetDidDismissWithButtonIndex(ActionSheet&, int) {
    if (auto* d = dicDelegate.get()) d->documentInteractionControllerDidDismissOptionsMenu(*this);
}

}  // namespace kit
