#pragma once
#include <memory>

#include "app/smb/BrowserViewController.h"
#include "kit/foundation/Timer.h"

// The AFP server list, one per process. The launch and the home screen start its Bonjour search
// for "_afpovertcp._tcp."; the home screen shows what it found. The list screen comes with the
// AFP client.
class ListAFPServerViewController {
public:
    static ListAFPServerViewController* shareInstance();

    // Starts looking for AFP servers and returns at once; nothing is reported to the caller. One
    // second later the initial wait is over.
    void autofindAFPServer();
    bool isSearching() const { return browser != nullptr; }
    int searchesStarted() const { return searches; }
    bool initialWaitOver() const { return waitOver; }
    void setFindServerArray(std::shared_ptr<ServiceArray> services) { findServerArray = std::move(services); }

    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();  // the found services

private:
    std::shared_ptr<BrowserViewController> browser;
    std::shared_ptr<kit::Timer> waitTimer;
    bool waitOver = false;
    int searches = 0;
};
