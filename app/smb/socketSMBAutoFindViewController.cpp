#include "app/smb/socketSMBAutoFindViewController.h"

#include "app/ftp/ftpServerPathViewController.h"
#include "app/settings/ServerCredentials.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "app/smb/ListServerViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/NetBIOSNodeStatus.h"

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
constexpr std::size_t kSocketPassword = 3;
}  // namespace

socketSMBAutoFindViewController* socketSMBAutoFindViewController::sharedInstance() {
    static auto* instance = new socketSMBAutoFindViewController();
    return instance;
}

void socketSMBAutoFindViewController::addAutoFindSMBServer(const std::optional<std::string>& address) {
    if (!address || !added.insert(*address).second) return;
    socketAutoFindArray.push_back(*address);
    // The new host joins what the store holds; entries named or given a login since stay as they are.
    auto found = defaults().dictionaryForKey(settings::kSMBSocketServer);
    if (!found.isDictionary()) found = kit::Value::dictionary();
    found[*address] = kit::Value::array({"", *address, "", "", ""});
    defaults().setObject(settings::kSMBSocketServer, found);
}

void socketSMBAutoFindViewController::DoneForSearchBySocket() {
    ++doneCount;
    timers.push_back(kit::Timer::scheduled(3, false, [this](kit::Timer&) { queryEveryHost(); }));
    timers.push_back(kit::Timer::scheduled(6, false, [this](kit::Timer&) { writeNames(); }));
    timers.push_back(kit::Timer::scheduled(7, false, [this](kit::Timer&) { refreshLists(); }));
    // The FTP servers of the same network are looked for once this probe is done.
    timers.push_back(kit::Timer::scheduled(8, false, [](kit::Timer&) {
        ftpServerPathViewController::sharedInstance()->refreshTableView();
    }));
}

void socketSMBAutoFindViewController::queryEveryHost() {
    replyTable.clear();
    queries.clear();
    auto found = defaults().dictionaryForKey(settings::kSMBSocketServer);
    if (!found.isDictionary()) return;
    for (auto& [address, entry] : found.dict()) setSocketForHostName(address);
}

void socketSMBAutoFindViewController::setSocketForHostName(const std::string& address) {
    auto query = kit::net::NetBIOSNodeStatus::send(
        address,
        [this, address](std::optional<std::string> name) {
            if (name) replyTable[address] = *name;
        },
        queryPort);
    if (query) queries.push_back(std::move(query));
}

void socketSMBAutoFindViewController::writeNames() {
    queries.clear();
    // Every host that answered gets its name; one that did not stays listed by its address (a
    // silent host does not keep the others unnamed). A named entry starts without a login.
    auto found = credentials::readItems(settings::kSMBSocketServer, kSocketPassword);
    if (!found.isDictionary()) return;
    for (auto& [address, name] : replyTable) {
        if (!found.contains(address)) continue;
        credentials::writeItem(settings::kSMBSocketServer, address, kit::Value::array({name, address, "", "", ""}),
                               kSocketPassword);
    }
    defaults().synchronize();
}

void socketSMBAutoFindViewController::refreshLists() {
    ListServerViewController::sharedInstance()->refresh();
    if (auto* app = QuorivistaAppDelegate::sharedDelegate())
        if (app->movieTableViewController) app->movieTableViewController->updateSocketSMBServers();
}
