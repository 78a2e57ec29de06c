#pragma once
#include <optional>
#include <set>
#include <string>

// The SMB finder that takes the hosts the launch-time port probe found. It keeps them in the
// settings entry "SMBSocketServer": address -> [host name ("" until named), address, user name,
// password, workgroup]. Naming the hosts by NetBIOS and refreshing the found-server rows come
// with SMB discovery.
class socketSMBAutoFindViewController {
public:
    static socketSMBAutoFindViewController* sharedInstance();

    // Adds a host once per process; nothing for none or an address already added.
    void addAutoFindSMBServer(const std::optional<std::string>& address);
    // The probe has created its last socket.
    void DoneForSearchBySocket();

    const std::set<std::string>& addedAddresses() const { return added; }
    int searchesDone() const { return doneCount; }

private:
    std::set<std::string> added;
    int doneCount = 0;
};
