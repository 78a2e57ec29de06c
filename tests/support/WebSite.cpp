#include "tests/support/WebSite.h"

#include <sstream>

namespace qvtest {

WebSite::WebSite(const std::string& h) : host(h) {
    writeFile(dir / "requests.log", "");
    server = std::make_unique<PortPrintingProcess>(std::vector<std::string>{
        "/usr/bin/python3", std::string(QV_SOURCE_DIR) + "/tests/web/site.py", host, dir / "requests.log"});
}

std::string WebSite::url(const std::string& path) const {
    return "http://" + host + ":" + std::to_string(port()) + path;
}

std::vector<std::string> WebSite::requests() const {
    std::vector<std::string> out;
    std::istringstream in(readFile(dir / "requests.log"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> WebSite::requestsWithLogin() const {
    std::vector<std::string> out;
    for (auto& r : requests())
        if (r.size() < 2 || r.compare(r.size() - 2, 2, " -") != 0) out.push_back(r);
    return out;
}

}  // namespace qvtest
