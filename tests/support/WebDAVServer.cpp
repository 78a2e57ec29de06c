#include "tests/support/WebDAVServer.h"

#include <openssl/evp.h>

#include <cstdio>

#include "tests/support/Peers.h"

namespace qvtest {

namespace {

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char piece[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(piece, sizeof piece, "%02x", digest[i]);
        hex += piece;
    }
    return hex;
}

// lighttpd's configuration strings are double-quoted with backslash escapes.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

WebDAVServer::WebDAVServer(const std::string& root, bool https, int slowKBytesPerSecond)
    : rootFolder(root), tls(https), slowRate(slowKBytesPerSecond) {
    for (const char* area : {"basic", "digest", "norange", "slow/norange", "hostile"}) run("mkdir -p '" + root + "/" + area + "'");
    const std::string realm = "dav";
    writeFile(dir / "users", std::string(kBasicUser) + ":" + realm + ":" +
                                 md5Hex(std::string(kBasicUser) + ":" + realm + ":" + kBasicPassword) + "\n" +
                                 kDigestUser + ":" + realm + ":" +
                                 md5Hex(std::string(kDigestUser) + ":" + realm + ":" + kDigestPassword) + "\n");
    if (tls && run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                   "subjectAltName=IP:127.0.0.1 -keyout '" + dir.path() + "/key.pem' -out '" + dir.path() +
                   "/cert.pem' >/dev/null 2>&1") != 0) {
        why = "no certificate could be made (openssl)";
        return;
    }
    if (tls) run("cat '" + dir.path() + "/key.pem' '" + dir.path() + "/cert.pem' > '" + dir.path() + "/server.pem'");
    for (int attempt = 0; attempt < 5 && serverPort == 0; ++attempt) {
        serverPort = freeLoopbackPort();
        tlsPort = tls ? freeLoopbackPort() : 0;
        if (!start()) serverPort = tlsPort = 0;
    }
}

bool WebDAVServer::start() {
    if (pid > 0) return true;
    const std::string d = dir.path();
    std::string conf =
        "server.modules = (\"mod_webdav\", \"mod_auth\", \"mod_authn_file\", \"mod_setenv\", \"mod_accesslog\"" +
        std::string(tls ? ", \"mod_openssl\"" : "") + ")\n" +
        "server.document-root = " + quoted(rootFolder) + "\n" +
        "server.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(serverPort) + "\n" +
        "server.errorlog = " + quoted(d + "/error.log") + "\n" +
        "accesslog.filename = " + quoted(d + "/access.log") + "\n" +
        "accesslog.format = \"%r %>s %b \\\"%{Range}i\\\"\"\n" +
        "mimetype.assign = (\".mp4\" => \"video/mp4\", \".mkv\" => \"video/x-matroska\", \".mp3\" => \"audio/mpeg\", "
        "\".txt\" => \"text/plain\", \"\" => \"application/octet-stream\")\n"
        "webdav.activate = \"enable\"\nwebdav.is-readonly = \"disable\"\n" +
        "webdav.sqlite-db-name = " + quoted(d + "/webdav.db") + "\n" +
        "auth.backend = \"htdigest\"\nauth.backend.htdigest.userfile = " + quoted(d + "/users") + "\n" +
        "$HTTP[\"url\"] =~ \"^/basic(/|$)\" { auth.require = (\"\" => (\"method\" => \"basic\", \"realm\" => \"dav\", "
        "\"require\" => \"user=" + kBasicUser + "\")) }\n" +
        "$HTTP[\"url\"] =~ \"^/digest(/|$)\" { auth.require = (\"\" => (\"method\" => \"digest\", \"realm\" => \"dav\", "
        "\"require\" => \"user=" + kDigestUser + "\")) }\n" +
        "$HTTP[\"url\"] =~ \"^(/slow)?/norange(/|$)\" { server.range-requests = \"disable\" }\n" +
        "$HTTP[\"url\"] =~ \"^/slow(/|$)\" { connection.kbytes-per-second = " + std::to_string(slowRate) + " }\n" +
        "$HTTP[\"url\"] =~ \"^/hostile(/|$)\" { setenv.add-response-header = (\"Content-Disposition\" => " +
        quoted(kHostileDisposition) + ") }\n";
    if (tls)
        conf += "$SERVER[\"socket\"] == \"127.0.0.1:" + std::to_string(tlsPort) + "\" { ssl.engine = \"enable\"\n" +
                " ssl.pemfile = " + quoted(d + "/server.pem") + " }\n";
    writeFile(d + "/lighttpd.conf", conf);
    pid = spawnQuietly({"lighttpd", "-D", "-f", d + "/lighttpd.conf"}, d + "/out.log");
    if (pid < 0) {
        why = "lighttpd cannot be started (package lighttpd)";
        return false;
    }
    if (waitForPort(serverPort, pid, 20) && (!tls || waitForPort(tlsPort, pid, 20))) return true;
    why = readFile(d + "/error.log") + readFile(d + "/out.log");
    stopProcess(pid);
    return false;
}

void WebDAVServer::stop() { stopProcess(pid); }

WebDAVServer::~WebDAVServer() { stop(); }

std::string WebDAVServer::url() const { return "http://127.0.0.1:" + std::to_string(serverPort); }

std::string WebDAVServer::httpsURL() const { return "https://127.0.0.1:" + std::to_string(tlsPort); }

std::string WebDAVServer::accessLog() const { return readFile(dir.path() + "/access.log"); }

}  // namespace qvtest
