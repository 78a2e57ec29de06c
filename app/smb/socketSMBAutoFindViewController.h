#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/foundation/Timer.h"
#include "kit/foundation/Value.h"

namespace kit::net {
class NetBIOSNodeStatus;
}

// The SMB finder that takes the hosts the launch-time port probe found. It keeps them in the
// settings entry "SMBSocketServer": address -> [NetBIOS name ("" until named), address, user
// name, password, workgroup], and, once the probe has tried every host, asks each of them for
// its NetBIOS name (a node-status query to UDP port 137), writes the names that came back and
// refreshes the SMB server list and the home screen's found-server rows.
class socketSMBAutoFindViewController {
public:
    static socketSMBAutoFindViewController* sharedInstance();

    // Adds a host once per process; nothing for none or an address already added.
    void addAutoFindSMBServer(const std::optional<std::string>& address);
    // The probe has started its last connection: the naming pass begins (3 s: the queries, 6 s:
    // the names written, 7 s: the lists refreshed).
    void DoneForSearchBySocket();
    // One node-status query to a host.
    void setSocketForHostName(const std::string& address);

    const std::set<std::string>& addedAddresses() const { return added; }
    int searchesDone() const { return doneCount; }
    // Tests: the port the queries go to (137).
    void setQueryPort(std::uint16_t port) { queryPort = port; }
    const std::map<std::string, std::string>& replies() const { return replyTable; }

private:
    void queryEveryHost();
    void writeNames();
    void refreshLists();

    std::vector<std::string> socketAutoFindArray;
    std::set<std::string> added;
    int doneCount = 0;
    std::map<std::string, std::string> replyTable;  // address -> name
    std::vector<std::unique_ptr<kit::net::NetBIOSNodeStatus>> queries;
    std::vector<std::shared_ptr<kit::Timer>> timers;
    std::uint16_t queryPort = 137;
};
