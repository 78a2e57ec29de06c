#include "kit/ui/MailComposeViewController.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "kit/foundation/Crypto.h"
#include "kit/foundation/Paths.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Toolbar.h"

namespace kit {

namespace {

MailComposeViewController::Sender& sender() {
    static MailComposeViewController::Sender s;
    return s;
}

bool plainASCII(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// A header value: as it is when it is printable ASCII, else RFC 2047 encoded words (which also
// keeps line breaks in a value from starting new header lines).
std::string headerText(std::string_view s) {
    if (plainASCII(s)) return std::string(s);
    std::string out;
    // Encoded words of at most 45 bytes of text each, cut at character boundaries.
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = std::min<std::size_t>(45, s.size() - i);
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) --n;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64Encode(s.substr(i, n)) + "?=";
        i += n;
    }
    return out;
}

// An address list header: addresses cannot carry line breaks.
std::string addressList(const std::vector<std::string>& list) {
    std::string out;
    for (auto a : list) {
        std::string clean;
        for (char c : a)
            if (c != '\r' && c != '\n') clean += c;
        if (clean.empty()) continue;
        if (!out.empty()) out += ",\r\n ";
        out += clean;
    }
    return out;
}

// A file name parameter: quoted when plain, RFC 2231 when not.
std::string fileNameParameter(const char* name, std::string_view value) {
    bool plain = plainASCII(value) && value.find('"') == std::string_view::npos && value.find('\\') == std::string_view::npos;
    if (plain) return std::string(name) + "=\"" + std::string(value) + "\"";
    std::string out = std::string(name) + "*=UTF-8''";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string dateNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    long off = tm.tm_gmtoff / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+',
                  std::labs(off) / 60, std::labs(off) % 60);
    return buf;
}

std::string randomToken() {
    auto bytes = randomBytes(12);
    std::string out;
    static const char* hex = "0123456789abcdef";
    for (auto b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// The desktop's mail client through xdg-email: the attachments go as files of a private folder
// that stays for the client to read.
bool desktopSend(const MailMessage& m) {
    gchar* tool = g_find_program_in_path("xdg-email");
    if (!tool) return false;
    std::vector<std::string> args{tool, "--utf8"};
    g_free(tool);
    if (!m.subject.empty()) args.insert(args.end(), {"--subject", m.subject});
    if (!m.body.empty()) args.insert(args.end(), {"--body", m.body});
    for (auto& c : m.cc) args.insert(args.end(), {"--cc", c});
    for (auto& b : m.bcc) args.insert(args.end(), {"--bcc", b});
    if (!m.attachments.empty()) {
        std::string dir = Paths::temporary() + "/mail-" + randomToken();
        if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return false;
        for (std::size_t i = 0; i < m.attachments.size(); ++i) {
            auto& a = m.attachments[i];
            std::string name = std::filesystem::path(a.fileName).filename().string();
            if (name.empty() || name == "." || name == "..") name = "attachment-" + std::to_string(i + 1);
            std::string path = dir + "/" + name;
            if (!writeFileAtomically(path, a.data.data(), a.data.size(), 0600)) return false;
            args.insert(args.end(), {"--attach", path});
        }
    }
    for (auto& t : m.to) args.push_back(t);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* err = nullptr;
    bool ok = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err);
    if (err) g_error_free(err);
    return ok;
}

}  // namespace

std::string MailMessage::rfc5322() const {
    std::string boundary = "quorivista-" + randomToken();
    std::string sender = from;
    if (sender.empty()) sender = std::string(g_get_user_name()) + "@localhost";
    std::string out;
    auto header = [&](const char* name, const std::string& value) { out += std::string(name) + ": " + value + "\r\n"; };
    header("From", addressList({sender}));
    if (!to.empty()) header("To", addressList(to));
    if (!cc.empty()) header("Cc", addressList(cc));
    if (!bcc.empty()) header("Bcc", addressList(bcc));
    header("Subject", headerText(subject));
    header("Date", dateNow());
    header("Message-ID", "<" + randomToken() + "@quorivista.localhost>");
    header("MIME-Version", "1.0");
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    out += "\r\n";
    out += "--" + boundary + "\r\n";
    out += std::string("Content-Type: ") + (isHTML ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64Encode(body, true) + "\r\n";
    for (auto& a : attachments) {
        std::string type = a.mimeType.empty() ? "application/octet-stream" : a.mimeType;
        for (char& c : type)
            if (c == '\r' || c == '\n') c = ' ';
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + type + "; " + fileNameParameter("name", a.fileName) + "\r\n";
        out += "Content-Disposition: attachment; " + fileNameParameter("filename", a.fileName) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Encode(a.data.data(), a.data.size(), true) + "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

MailComposeViewController::MailComposeViewController() { setTitle("New Message"); }

bool MailComposeViewController::canSendMail() {
    if (sender()) return true;
    gchar* tool = g_find_program_in_path("xdg-email");
    bool found = tool != nullptr;
    g_free(tool);
    return found && (g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY"));
}

void MailComposeViewController::setMailSender(Sender s) { sender() = std::move(s); }

void MailComposeViewController::addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t> data, std::string mimeType,
                                                                  std::string fileName) {
    msg.attachments.push_back(MailAttachment{std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposeViewController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen()->bounds());
    v->setBackgroundColor(Color::whiteColor());
    v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    auto bar = std::make_shared<Toolbar>(Rect(0, 20, v->bounds().width(), 44));
    bar->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    bar->setItems({BarButtonItem::withTitle("Cancel", BarButtonItemStyle::Bordered, this, &MailComposeViewController::cancel),
                   BarButtonItem::flexibleSpace(),
                   BarButtonItem::withTitle("Send", BarButtonItemStyle::Done, this, &MailComposeViewController::send)});
    v->addSubview(bar);
    double y = 74;
    auto line = [&](const std::string& text) {
        auto l = std::make_shared<Label>(Rect(15, y, v->bounds().width() - 30, 22));
        l->setText(text);
        l->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
        v->addSubview(l);
        y += 28;
    };
    std::string to;
    for (auto& t : msg.to) to += (to.empty() ? "" : ", ") + t;
    line("To: " + to);
    line("Subject: " + msg.subject);
    for (auto& a : msg.attachments) line("Attachment: " + a.fileName);
    setView(v);
}

void MailComposeViewController::send() {
    if (finished) return;
    const Sender& s = sender();
    bool ok = s ? s(msg) : desktopSend(msg);
    if (ok) {
        finish(MailComposeResult::Sent, nullptr);
    } else {
        Error e{"MFMailComposeErrorDomain", 1, "The mail could not be handed to a mail client."};
        finish(MailComposeResult::Failed, &e);
    }
}

void MailComposeViewController::cancel() {
    if (!finished) finish(MailComposeResult::Cancelled, nullptr);
}

void MailComposeViewController::finish(MailComposeResult result, const Error* error) {
    finished = true;
    auto keep = shared(this);
    if (auto* d = mailDelegate.get()) d->mailComposeControllerDidFinishWithResultError(*this, result, error);
}

}  // namespace kit
