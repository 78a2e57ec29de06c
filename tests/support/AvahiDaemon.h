#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace qvtest {

// A private Avahi daemon for one test (packages avahi-daemon, avahi-utils, dbus, util-linux,
// iproute2; needs root): a D-Bus system bus of its own in a temporary folder, and avahi-daemon in
// a network namespace of its own (made with unshare), so its mDNS stays inside that namespace and
// never reaches the machine's network. With `secondInterface` the namespace also has a veth pair
// with an address, and every service is seen twice (on lo and on the veth interface), as on a
// machine with two network interfaces.
//
// While the object lives, DBUS_SYSTEM_BUS_ADDRESS of this process points at its bus, so the
// app's Avahi clients made afterwards talk to it.
class AvahiDaemon {
public:
    explicit AvahiDaemon(bool secondInterface = false);
    ~AvahiDaemon();
    AvahiDaemon(const AvahiDaemon&) = delete;
    AvahiDaemon& operator=(const AvahiDaemon&) = delete;

    // Empty when the daemon runs; else what went wrong.
    const std::string& error() const { return problem; }
    // The address the services resolve to on lo.
    static constexpr const char* kLoopbackAddress = "127.0.0.1";
    static constexpr const char* kSecondAddress = "10.77.0.1";

    // A service announced by avahi-publish until the returned object goes (or unpublish()).
    class Publication {
    public:
        ~Publication();
        void unpublish();
        bool established() const { return pid > 0; }

    private:
        friend class AvahiDaemon;
        int pid = -1;
    };
    // type: "_smb._tcp"; txt: "key=value" items. Waits until the daemon has established it.
    std::unique_ptr<Publication> publish(const std::string& name, const std::string& type, int port,
                                         const std::vector<std::string>& txt = {});

    const std::string& busAddress() const { return bus; }
    std::string log() const;

private:
    TempDir dir;
    std::string bus, busSocket;
    std::string problem;
    int dbusPid = -1, avahiPid = -1;
    std::string previousBus;
    bool hadPreviousBus = false;
};

}  // namespace qvtest
