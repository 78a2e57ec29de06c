#include "app/sftp/SSHWrapper.h"

int SSHWrapper::connectToHostPortUserPassword(const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
    return -1;
}

std::string SSHWrapper::getRealPath(const std::string&) { return "/"; }
