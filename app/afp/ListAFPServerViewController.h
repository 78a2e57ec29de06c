#pragma once
#include <vector>

#include "kit/foundation/Value.h"

// The AFP server list, one per process. The launch starts its discovery; the Bonjour search for
// "_afpovertcp._tcp." and the list screen come with the AFP client.
class ListAFPServerViewController {
public:
    static ListAFPServerViewController* shareInstance();

    // Starts looking for AFP servers and returns at once; nothing is reported to the caller.
    void autofindAFPServer();
    bool isSearching() const { return searching; }

    std::vector<kit::Value> findServerArray;  // the found services

private:
    bool searching = false;
};
