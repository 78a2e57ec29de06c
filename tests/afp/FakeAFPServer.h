#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

namespace afptest {

// No AFP server is packaged, so the tests run a fake written for them that speaks the documented
// protocol: fake_afp_server.py beside this file, run by Debian's python3 with
// python3-cryptography, on 127.0.0.1 at a free port, serving `volumes` ("Name=dir")
// to the user "alice" with the password "secret" unless `switches` say otherwise. Stopped by its
// process id when the object goes.
class FakeAFPServer {
public:
    FakeAFPServer(const std::vector<std::string>& volumes, const std::vector<std::string>& switches = {});
    int port() const { return process->port(); }
    // What the server noted: logins by method, "password-received", "ok <user>", "refused
    // <user>", "open <path>".
    std::string log() const;

private:
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::PortPrintingProcess> process;
};

// The bytes of a file that exists only in the fake server: each 8-byte block holds its own
// offset, big-endian.
std::string bigFileBytes(std::uint64_t offset, std::size_t count);

}  // namespace afptest
